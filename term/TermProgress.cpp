/*
 * Shows one processor's write progress. Begin resets the per-write state and draws 0%. Show either
 * redraws a single bar line in place after '\r' or, off a terminal or when too narrow, writes a
 * line at each ten-percent step. lastTen is shared by both forms, so switching to lines never
 * repeats a step the bar already passed. lastDrawn lets Show skip unchanged redraws and pad over a
 * longer previous line. End and Interrupt close the bar's line.
 */
#include "TermProgress.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int BarWidth = 30;
constexpr int MinBarWidth = 10;  // narrower, a bar says nothing the percentage does not
constexpr int FullPosition = 255;

} // namespace

TermProgress::TermProgress(std::ostream& output, bool onTerminal, std::function<int()> width)
    : out(output), terminal(onTerminal), columns(std::move(width))
{
}

void TermProgress::Begin(const std::string& name, int64_t nowMs)
{
    // Closes any bar left from the previous processor before the new one starts.
    End();
    label = name;
    startMs = nowMs;
    active = true;
    lastDrawn.clear();
    lastTen = 0;
    Show(0, nowMs);
}

void TermProgress::Show(int position, int64_t nowMs)
{
    if (!active) {
        return;
    }
    if (!terminal) {
        ShowLines(position);
        return;
    }
    const int width = columns ? columns() : 0;
    if (TooNarrow(width)) {
        Interrupt();
        ShowLines(position);
        return;
    }
    // Example: position 128 gives 50%, so lastTen becomes 50, and if the terminal narrows, the
    // lines begin at 60%.
    lastTen = std::max(lastTen, Percent(position) / 10 * 10);
    const std::string line = BarLine(label, position, nowMs - startMs, width);
    if (line != lastDrawn) {
        // Padded to the last line's length: a shorter line leaves nothing
        // behind. Never to the last column, where a terminal wraps.
        std::string padded = line;
        size_t pad = lastDrawn.size();
        if (width > 0) {
            pad = std::min(pad, static_cast<size_t>(width - 1));
        }
        if (padded.size() < pad) {
            padded.resize(pad, ' ');
        }
        out << '\r' << padded << std::flush;
        // The unpadded line is kept, so the padding never grows beyond the longest real line.
        lastDrawn = line;
    }
}

void TermProgress::ShowLines(int position)
{
    const int ten = Percent(position) / 10 * 10;
    // Example: lastTen 20 and position 128 (50%) write the 30%, 40% and 50% lines.
    for (int step = lastTen + 10; step <= ten; step += 10) {
        out << label << ' ' << step << "%\n";
    }
    if (ten > lastTen) {
        lastTen = ten;
        out.flush();
    }
}

bool TermProgress::TooNarrow(int width) const
{
    constexpr size_t PercentWidth = 5;  // " 100%"
    // For the label "CPU", 3+5 = 8 must fit left of the last column, so the width must be at least
    // 9.
    return width > 0 && static_cast<size_t>(width - 1) < label.size() + PercentWidth;
}

void TermProgress::Skip(int64_t ms)
{
    if (active && ms > 0) {
        startMs += ms;
    }
}

void TermProgress::End()
{
    if (active && terminal && !lastDrawn.empty()) {
        out << '\n' << std::flush;
    }
    active = false;
}

std::string TermProgress::TimeLeft(int position, int64_t spentMs)
{
    if (position <= 0 || spentMs <= 0) {
        return "";
    }
    // The time left is extrapolated linearly and rounded up to whole seconds. Example: 20000 ms
    // spent at position 51 leaves 20000×204/51 = 80000 ms, shown as "1:20 left".
    const int64_t leftMs = spentMs * (FullPosition - position) / position;
    const int64_t seconds = (leftMs + 999) / 1000;
    const std::string secondsText = std::to_string(seconds % 60);
    return std::to_string(seconds / 60) + ":" + (seconds % 60 < 10 ? "0" : "") + secondsText + " left";
}

std::string TermProgress::BarLine(const std::string& name, int position, int64_t spentMs, int columns)
{
    std::string percent = std::to_string(Percent(position));
    // Right-aligns to three characters, so 7 becomes "  7".
    percent.insert(0, 3 - std::min<size_t>(percent.size(), 3), ' ');
    const std::string leftText = TimeLeft(position, spentMs);
    const std::string left = leftText.empty() ? "" : "  " + leftText;
    // The widest of: label [bar] percent time, label percent time, label
    // percent, that stays left of the last column.
    const size_t room = columns > 0 ? static_cast<size_t>(columns - 1) : SIZE_MAX;
    const size_t frame = name.size() + 4 + percent.size() + 1 + left.size();  // " [" "] " "%"
    // Example: "CPU", " 50" and "  1:20 left" give a frame of 3+4+3+1+11 = 22. A room of 79 gives
    // a 30-wide bar, a room of 40 gives 18, and a room of 30 gives no bar.
    const int barWidth = room >= frame + BarWidth ? BarWidth
        : room >= frame + MinBarWidth             ? static_cast<int>(room - frame)
                                                  : 0;
    if (barWidth > 0) {
        // Example: position 128 with a 30-wide bar fills 128×30/255 = 15 marks.
        const int filled = position * barWidth / FullPosition;
        std::string bar(static_cast<size_t>(filled), '#');
        bar.resize(static_cast<size_t>(barWidth), '.');
        return name + " [" + bar + "] " + percent + "%" + left;
    }
    std::string line = name + " " + percent + "%" + left;
    // The time left goes first. If the line is still too long, it is cut to the room.
    if (line.size() > room) {
        line = name + " " + percent + "%";
    }
    if (line.size() > room) {
        line.resize(room);
    }
    return line;
}

void TermProgress::Interrupt()
{
    if (active && terminal && !lastDrawn.empty()) {
        out << '\n' << std::flush;
        // Clearing lastDrawn makes the next Show draw fresh, without padding, and stops a later
        // End from adding a second newline.
        lastDrawn.clear();
    }
}
