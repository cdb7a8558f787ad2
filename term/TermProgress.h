#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

// The progress of one processor's writing in the terminal. On a terminal a
// bar with the percentage and the time left, drawn again in place; into a
// file or a pipe a plain line at each whole ten percent ("CPU 40%"), so that
// a log stays short. The bar always fits the terminal's width, read again
// at each redraw, so that it never wraps: narrower, it loses its bar, then
// the time left; too narrow for even the percentage, it gives the plain
// lines at each ten percent instead, until the terminal is wide again.
class TermProgress {
public:
    // columns: the terminal's width; empty or 0 when not known.
    TermProgress(std::ostream& out, bool terminal, std::function<int()> columns = {});

    // A processor's writing begins at nowMs; label names it ("CPU").
    void Begin(const std::string& label, int64_t nowMs);
    // The sequencer's position, 0 to 255, at nowMs.
    void Show(int position, int64_t nowMs);
    // Ends the bar's line; nothing when no bar is drawn.
    void End();
    // Leaves the bar's line for a line of another kind; the bar is drawn
    // again below it at the next Show.
    void Interrupt();
    // The ten-percent steps up to position count as given: the lines begin
    // after them.
    void Passed(int position) { lastTen = std::max(lastTen, Percent(position) / 10 * 10); }
    // The program stood still for ms (stopped and continued): left out of
    // the time spent, so that the time left carries on from where it was.
    void Skip(int64_t ms);

    // The percentage shown for a position, as the window's title has it.
    static int Percent(int position) { return position * 100 / 255; }
    // "1:05 left" from the time spent and the position reached; "" before
    // the first block.
    static std::string TimeLeft(int position, int64_t spentMs);
    // The bar line without its leading carriage return; shorter than
    // columns when columns is above 0.
    static std::string BarLine(const std::string& label, int position, int64_t spentMs, int columns = 0);

private:
    std::ostream& out;
    bool terminal;
    std::function<int()> columns;
    bool active = false;
    std::string label;
    int64_t startMs = 0;
    void ShowLines(int position);
    // Too narrow for "CPU 100%" in place: the ten-percent lines instead.
    bool TooNarrow(int width) const;

    std::string lastDrawn;
    int lastTen = 0;  // the last ten percent step written as a line, or passed by the bar
};
