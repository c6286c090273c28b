// One turn of the engine, measured: a line that reaches the last rule, a
// line that matches nothing, and the flood.  Each reports its time per turn.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/conversation.hpp"
#include "personas/adult/script.hpp"
#include "cp932/literal.hpp"
#include "stream_host.hpp"

namespace {

using personas::adult::script;

// The time of one turn, as a counter beside the benchmark's own figures.
void per_turn(benchmark::State& state, int turns_an_iteration)
{
    state.counters["time_per_turn"] = benchmark::Counter(static_cast<double>(state.iterations()) * turns_an_iteration,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A whole turn: draw, read, match, render, prompt; over many turns of the
// same line, so that the start of the conversation does not count.
void turns_of(benchmark::State& state, std::string_view line)
{
    constexpr std::string_view name_line = "たろう\n"_sj;
    std::string input(name_line);
    const int turns = 1000;
    for (int i = 0; i < turns; ++i) input += std::string(line) + "\n";
    for (auto _ : state) {
        tests::StreamHost host(input, 0, 0);
        benchmark::DoNotOptimize(engine::run_conversation(script, host));
    }
    per_turn(state, turns);
}

void BM_TurnReachingTheLastRule(benchmark::State& state) { turns_of(state, "違うよ"_sj); }
BENCHMARK(BM_TurnReachingTheLastRule);

// Matching a line through all 49 rules, the exit words and the quit keys,
// then an idle remark, without the floods that draw 22 brings.
void BM_TurnMatchingNothing(benchmark::State& state)
{
    const std::string_view line = "なにもない"_sj;
    const engine::Reply& idle = script.idle_remarks[9];
    tests::StreamHost host("", 0, 0);
    engine::Output out(host);
    for (auto _ : state) {
        const engine::Rule* rule = engine::find_rule(script, line);
        benchmark::DoNotOptimize(rule);
        for (const auto& k : script.exit_words) benchmark::DoNotOptimize(engine::keyword_matches(script, k, line));
        for (const auto& k : script.quit_keys) benchmark::DoNotOptimize(engine::keyword_matches(script, k, line));
        engine::render_reply(out, script, idle, line, "たろう"_sj);
        out.add(script.text(script.prompt));
        out.write();
    }
    per_turn(state, 1);
}
BENCHMARK(BM_TurnMatchingNothing);

// Idle remark 22: 1579 copies of the flood text, the clear and the reply.
void BM_TheFlood(benchmark::State& state)
{
    tests::StreamHost host("", 0, 0);
    engine::Output out(host);
    for (auto _ : state) {
        engine::render_reply(out, script, script.idle_remarks[22], "x", "たろう"_sj);
        out.write();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(host.written));
}
BENCHMARK(BM_TheFlood);

}  // namespace

// The project's build type goes into the context the library prints.  The
// library's own warning "Library was built as DEBUG" is about how Debian
// built Google Benchmark, not about this code.
int main(int argc, char** argv)
{
    benchmark::AddCustomContext("chatterbots build type", CHATTERBOTS_BUILD_TYPE);
    benchmark::AddCustomContext("note", "the library's \"built as DEBUG\" warning is about Google Benchmark itself");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
