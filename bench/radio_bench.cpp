// What a report of the emulated radio costs: tests ask for one every few
// tens of milliseconds while the radio serves, under the radio's lock.
#include "EmulatedRadio.h"

#include <benchmark/benchmark.h>

namespace {

// Both flashes equal to the images: each is compared to its end. The
// radio serves an idle line meanwhile.
void BM_ReportOfAMatchingRadio(benchmark::State& state)
{
    RadioOptions options;
    options.cpu = CpuFirmware::Same;
    options.dsp = DspFirmware::Same;
    EmulatedRadio radio(options);
    if (!radio.Start()) {
        state.SkipWithError(radio.Error().c_str());
        return;
    }
    for (auto _ : state) {
        const RadioReport report = radio.Report();
        benchmark::DoNotOptimize(report.cpu.firstDifference);
    }
}
BENCHMARK(BM_ReportOfAMatchingRadio)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
