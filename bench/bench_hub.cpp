// Broadcast cost of the event hub against two references, with 0 to 3 arguments and 1, 10 and
// 100 listeners:
//   floor    - a plain loop over std::vector<std::function>: no lookup, no snapshot, no checks;
//   signals2 - boost::signals2::signal, a widely used signal library (benchmark only).
// The hub's figure includes everything a component pays: the name lookup, the signature check
// and the snapshot. Listeners are member functions kept out of line in all three, as a
// component's method in another file would be.
//
// After the Google Benchmark output a table gives ns per broadcast and the two ratios the hub
// is held to: hub/floor (target <= 1.5) and signals2/hub (target >= 2).
//
// Figures of a few nanoseconds swing by half their size on a shared machine, and one set-up's
// memory placement can cost a case a third for as long as the set-up lives. So by default each
// case runs 10 times for 0.1 s, the repetitions of all cases in random order (each with a set-up
// of its own, at other addresses), and the table shows each case's fastest repetition: noise
// only ever adds time. Any --benchmark_* flag given overrides these defaults.
//
//   bench_hub [--benchmark_filter=...] [--benchmark_repetitions=...] [--benchmark_min_time=...]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/signals2/signal.hpp>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/GameMessages.h"
#include "core/MessageCenter.h"

using namespace VexScripts::Events;

namespace {

struct Receiver {
    long total = 0;
    [[gnu::noinline]] void On0() { total += 1; }
    [[gnu::noinline]] void On1(int a) { total += a; }
    [[gnu::noinline]] void On2(int a, float b) { total += a + static_cast<long>(b); }
    [[gnu::noinline]] void On3(int a, float b, double c) { total += a + static_cast<long>(b) + static_cast<long>(c); }
};

// The argument types of each arity and the receiver's method for it.
template <int Arity>
struct Shape;
template <>
struct Shape<0> {
    using Args = std::tuple<>;
    static constexpr auto method = &Receiver::On0;
};
template <>
struct Shape<1> {
    using Args = std::tuple<int>;
    static constexpr auto method = &Receiver::On1;
};
template <>
struct Shape<2> {
    using Args = std::tuple<int, float>;
    static constexpr auto method = &Receiver::On2;
};
template <>
struct Shape<3> {
    using Args = std::tuple<int, float, double>;
    static constexpr auto method = &Receiver::On3;
};

template <class Tuple>
struct Types;
template <class... Ts>
struct Types<std::tuple<Ts...>> {
    using HubListener = Callback<Ts...>;
    using Function = std::function<void(Ts...)>;
    using Signal = boost::signals2::signal<void(Ts...)>;
    static auto Forwarder(Receiver* r, auto method) {
        return [r, method](Ts... a) { (r->*method)(a...); };
    }
};

template <int Arity>
typename Shape<Arity>::Args MakeArgs() {
    int i = 3;
    float f = 2.0f;
    double d = 1.0;
    benchmark::DoNotOptimize(i);
    benchmark::DoNotOptimize(f);
    benchmark::DoNotOptimize(d);
    if constexpr (Arity == 0) return {};
    if constexpr (Arity == 1) return {i};
    if constexpr (Arity == 2) return {i, f};
    if constexpr (Arity == 3) return {i, f, d};
}

constexpr EventName kEvent = GameMessages::EventOnAIScoreUpdated;

template <int Arity>
void Hub(benchmark::State& state) {
    using T = Types<typename Shape<Arity>::Args>;
    std::vector<Receiver> receivers(static_cast<std::size_t>(state.range(0)));
    MessageCenter hub;
    // A few other names, as a game's hub has them.
    Receiver other;
    for (std::string_view name : GameMessages::All())
        if (name != kEvent) hub.AddListener(name, Callback<>(&other, &Receiver::On0));
    for (Receiver& r : receivers) hub.AddListener(kEvent, typename T::HubListener(&r, Shape<Arity>::method));
    const auto args = MakeArgs<Arity>();
    for (auto _ : state) std::apply([&](auto... a) { hub.Broadcast(kEvent, a...); }, args);
    benchmark::DoNotOptimize(receivers.data());
}

template <int Arity>
void Floor(benchmark::State& state) {
    using T = Types<typename Shape<Arity>::Args>;
    std::vector<Receiver> receivers(static_cast<std::size_t>(state.range(0)));
    std::vector<typename T::Function> listeners;
    for (Receiver& r : receivers) listeners.emplace_back(T::Forwarder(&r, Shape<Arity>::method));
    const auto args = MakeArgs<Arity>();
    for (auto _ : state)
        std::apply([&](auto... a) {
            for (const auto& f : listeners) f(a...);
        }, args);
    benchmark::DoNotOptimize(receivers.data());
}

template <int Arity>
void Signals2(benchmark::State& state) {
    using T = Types<typename Shape<Arity>::Args>;
    std::vector<Receiver> receivers(static_cast<std::size_t>(state.range(0)));
    typename T::Signal signal;
    for (Receiver& r : receivers) signal.connect(T::Forwarder(&r, Shape<Arity>::method));
    const auto args = MakeArgs<Arity>();
    for (auto _ : state) std::apply([&](auto... a) { signal(a...); }, args);
    benchmark::DoNotOptimize(receivers.data());
}

// Keeps every benchmark's ns per iteration for the summary table: the fastest repetition when
// there were repetitions, else the single run.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min") {
                ns[name] = run.GetAdjustedRealTime();
                fromMin.insert(name);
            } else if (run.run_type == Run::RT_Iteration && !fromMin.count(name)) {
                ns[name] = run.GetAdjustedRealTime();
            }
        }
    }
    std::map<std::string, double> ns;
    std::set<std::string> fromMin;
};

double Fastest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

template <int Arity>
void Register() {
    const std::string a = std::to_string(Arity);
    for (long n : {1L, 10L, 100L}) {
        const std::string suffix = a + "/" + std::to_string(n);
        benchmark::RegisterBenchmark(("hub/" + suffix).c_str(), &Hub<Arity>)->Arg(n)->ComputeStatistics("min", Fastest);
        benchmark::RegisterBenchmark(("floor/" + suffix).c_str(), &Floor<Arity>)->Arg(n)->ComputeStatistics("min", Fastest);
        benchmark::RegisterBenchmark(("signals2/" + suffix).c_str(), &Signals2<Arity>)
            ->Arg(n)
            ->ComputeStatistics("min", Fastest);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Register<0>();
    Register<1>();
    Register<2>();
    Register<3>();
    // The defaults go first, so that flags given on the command line override them.
    std::vector<char*> args{argv[0]};
    std::string defaults[] = {"--benchmark_repetitions=10", "--benchmark_enable_random_interleaving=true",
                              "--benchmark_min_time=0.1", "--benchmark_display_aggregates_only=true"};
    for (std::string& d : defaults) args.push_back(d.data());
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nns per broadcast, fastest repetition (hub/floor target <= 1.50, signals2/hub target >= 2.00)\n");
    std::printf("%-5s %-9s %9s %9s %9s %10s %12s\n", "args", "listeners", "hub", "floor", "signals2", "hub/floor",
                "signals2/hub");
    for (int arity = 0; arity <= 3; ++arity)
        for (int n : {1, 10, 100}) {
            // Registered names carry the argument: "hub/1/10/10".
            const std::string key = std::to_string(arity) + "/" + std::to_string(n) + "/" + std::to_string(n);
            auto get = [&](const std::string& kind) {
                auto it = reporter.ns.find(kind + "/" + key);
                return it == reporter.ns.end() ? -1.0 : it->second;
            };
            const double hub = get("hub"), floor = get("floor"), sig = get("signals2");
            if (hub < 0 || floor < 0 || sig < 0) continue;  // filtered out
            std::printf("%-5d %-9d %9.1f %9.1f %9.1f %10.2f %12.2f\n", arity, n, hub, floor, sig, hub / floor,
                        sig / hub);
        }
    return 0;
}
