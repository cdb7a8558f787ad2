#pragma once
#include "TermProgress.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// The progress of several radios written at once. On a terminal one line per
// radio (port, processor, bar, percent, time left), the block redrawn in
// place; into a file or a pipe a line per radio at each whole ten percent,
// with its port in front ("COM7 DSP 40%"), so that a log stays short. Each
// line fits the terminal's width, read again at each redraw; a terminal too
// narrow for "COM7 DSP 100%" gets the ten-percent lines instead.
class MultiProgress {
public:
    // One line for each of count radios; columns: the terminal's width,
    // empty or 0 when not known.
    MultiProgress(std::ostream& out, bool terminal, size_t count, std::function<int()> columns = {});

    // Radio index's processor (label: "COM7 CPU") began at nowMs.
    void Begin(size_t index, const std::string& label, int64_t nowMs);
    // Its position, 0 to 255, at nowMs.
    void Show(size_t index, int position, int64_t nowMs);
    // Its line says text instead of a bar from now on ("COM7 completed").
    void Say(size_t index, const std::string& text);
    // Draws the block again when something changed (on a terminal at most
    // every RedrawMs, unless forced).
    void Draw(int64_t nowMs, bool force = false);
    // Leaves the block for lines of another kind; it is drawn again below
    // them at the next Draw.
    void Interrupt();
    // The program stood still for ms: left out of every bar's time left.
    void Skip(int64_t ms);

    static constexpr int64_t RedrawMs = 100;

private:
    struct Row {
        std::string label;
        int64_t startMs = 0;
        int position = 0;
        int shownPosition = 0;  // the position the block last showed
        std::string text;  // instead of the bar when not empty
        std::unique_ptr<TermProgress> log;  // the ten-percent lines, not on a terminal
    };

    std::string LineOf(const Row& row, int64_t nowMs, int width) const;
    bool TooNarrow(int width) const;
    void ShowLines(Row& row);

    std::ostream& out;
    bool terminal;
    std::function<int()> columns;
    std::vector<Row> rows;
    size_t drawnRows = 0;      // lines of the block now on the screen
    int64_t lastDrawMs = -RedrawMs;
    bool changed = false;
};
