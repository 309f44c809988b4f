// What one poll costs the client once the bytes are in: decoding the status, decoding
// the cue list and comparing it with the current one (the list is reassigned only
// when it differs).

#include "RolavoCue.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray cueListJson(int count)
{
    QByteArray json = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            json += ',';
        const bool member = i % 5 != 0;
        json += "{\"id\":\"cue-" + QByteArray::number(i) + "\",";
        if (!member)
            json += "\"number\":" + QByteArray::number(i / 5 + 1) + ",";
        json += "\"title\":\"Beitrag " + QByteArray::number(i)
                + "\",\"kind\":\"video\",\"durationText\":\"1:30\",\"inBlock\":" + (member ? "true" : "false") + "}";
    }
    return json + "]";
}

void decodeList(benchmark::State &state)
{
    const QByteArray json = cueListJson(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeCueList(json));
    state.SetBytesProcessed(state.iterations() * json.size());
}
BENCHMARK(decodeList)->Arg(20)->Arg(200)->Arg(2000);

void decodeAndCompareUnchanged(benchmark::State &state)
{
    const QByteArray json = cueListJson(int(state.range(0)));
    const QList<RolavoCue> current = *decodeCueList(json);
    for (auto _ : state) {
        const auto fresh = decodeCueList(json);
        benchmark::DoNotOptimize(*fresh == current);
    }
}
BENCHMARK(decodeAndCompareUnchanged)->Arg(200);

void decodeStatus(benchmark::State &state)
{
    const QByteArray json = R"({"state":"playing","title":"Wetterkarte","cueId":"news-map","blockId":"block-news"})";
    for (auto _ : state)
        benchmark::DoNotOptimize(RolavoStatus::decode(json));
}
BENCHMARK(decodeStatus);

} // namespace

BENCHMARK_MAIN();
