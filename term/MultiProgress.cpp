/*
 * Keeps one Row per radio. On a terminal, Draw repaints all rows as a block in place, moving the
 * cursor up over the lines it last drew. Elsewhere, each row's TermProgress prints the ten-percent
 * lines. Show records positions and Say swaps a row's bar for text; both only mark the block
 * changed. When any label plus " 100%" no longer fits the width, bar rows fall back to ten-percent
 * lines until the block fits again. Interrupt and Skip let other output and paused time pass
 * without spoiling the block.
 */
#include "MultiProgress.h"

MultiProgress::MultiProgress(std::ostream& output, bool onTerminal, size_t count, std::function<int()> width)
    : out(output), terminal(onTerminal), columns(std::move(width)), rows(count)
{
}

void MultiProgress::Begin(size_t index, const std::string& label, int64_t nowMs)
{
    Row& row = rows.at(index);
    row.label = label;
    row.startMs = nowMs;
    row.position = 0;
    row.shownPosition = 0;
    row.text.clear();
    changed = true;
    row.log.reset();
    if (!terminal) {
        row.log = std::make_unique<TermProgress>(out, false);
        row.log->Begin(label, nowMs);
    }
}

void MultiProgress::Show(size_t index, int position, int64_t nowMs)
{
    Row& row = rows.at(index);
    if (position != row.position) {
        row.position = position;
        changed = true;
    }
    if (!terminal) {
        if (row.log) {
            row.log->Show(position, nowMs);
        }
        return;
    }
    // Only rows still showing a bar print lines when too narrow; once the width fits, dropping log
    // means a later narrowing starts fresh from the block's last shown position.
    if (row.text.empty() && TooNarrow(columns ? columns() : 0)) {
        ShowLines(row);
    } else {
        row.log.reset();  // the block again
    }
}

// On a terminal too narrow for the block: the row's ten-percent lines from
// the step its bar had passed.
void MultiProgress::ShowLines(Row& row)
{
    if (!row.log) {
        row.log = std::make_unique<TermProgress>(out, false);
        row.log->Begin(row.label, row.startMs);
        // Given the position the block last showed, so steps already visible in the block are not
        // printed again.
        row.log->Passed(row.shownPosition);
    }
    row.log->Show(row.position, row.startMs);
}

bool MultiProgress::TooNarrow(int width) const
{
    constexpr size_t PercentWidth = 5;  // " 100%"
    if (width <= 0) {
        return false;
    }
    for (const Row& row : rows) {
        // The last column is never written: label "COM7 DSP" (8) plus 5 needs a width of at least
        // 14.
        if (static_cast<size_t>(width - 1) < row.label.size() + PercentWidth) {
            return true;
        }
    }
    return false;
}

void MultiProgress::Say(size_t index, const std::string& text)
{
    Row& row = rows.at(index);
    if (row.text != text) {
        row.text = text;
        row.log.reset();
        changed = true;
    }
}

// Never to the last column, where a terminal wraps and the block's count of
// lines would no longer hold.
std::string MultiProgress::LineOf(const Row& row, int64_t nowMs, int width) const
{
    if (row.text.empty()) {
        return TermProgress::BarLine(row.label, row.position, nowMs - row.startMs, width);
    }
    std::string text = row.text;
    if (width > 0 && text.size() > static_cast<size_t>(width - 1)) {
        text.resize(static_cast<size_t>(width - 1));
    }
    return text;
}

void MultiProgress::Draw(int64_t nowMs, bool force)
{
    // After Interrupt or a too-narrow pass, drawnRows is 0, so the block is drawn even if nothing
    // changed.
    if (!terminal || (!changed && drawnRows == rows.size()) || (!force && nowMs - lastDrawMs < RedrawMs)) {
        return;
    }
    const int width = columns ? columns() : 0;
    if (TooNarrow(width)) {
        drawnRows = 0;  // the ten-percent lines go below; a block comes again once it fits
        return;
    }
    std::string block;
    if (drawnRows > 0) {
        // Each line ends in a newline, so the cursor rests just below the block and drawnRows
        // lines up reaches its top.
        block += "\x1b[" + std::to_string(drawnRows) + "A";  // back to the block's first line
    }
    for (Row& row : rows) {
        // The clear to line end removes what a longer earlier line left behind.
        block += "\r" + LineOf(row, nowMs, width) + "\x1b[K\n";
        row.shownPosition = row.position;
    }
    out << block << std::flush;
    drawnRows = rows.size();
    lastDrawMs = nowMs;
    changed = false;
}

void MultiProgress::Interrupt()
{
    // With nothing counted as on screen, the next Draw moves up over nothing and starts the block
    // below whatever was printed since.
    drawnRows = 0;
    changed = true;
}

void MultiProgress::Skip(int64_t ms)
{
    if (ms <= 0) {
        return;
    }
    for (Row& row : rows) {
        // A later start shortens the elapsed time that the time left is based on.
        row.startMs += ms;
        if (row.log) {
            row.log->Skip(ms);
        }
    }
}
