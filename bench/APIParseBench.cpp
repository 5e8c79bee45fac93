// Reading a real cnc.info reply and a work order reply with 100 log items into their records, next to a bare
// nlohmann::json::parse of the same text: the path reads must not dominate.
//
//   kelvane_bench_parse                 Google Benchmark run, then the medians and their ratios
//   kelvane_bench_parse --repeat CASE N run one case N times and nothing else (for instruction counting)
#include "MachineModel.h"
#include "MachineShared.h"
#include "api/APITCPEngineClient.h"

#include "MedianReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

QByteArray CNCReply;
QByteArray WorkOrderReply;

// Replies straight from the simulator's machine model: real texts, no sockets, the same every run.
void PrepareReplies()
{
    TMachineShared Shared;
    TMachineModel Machine(Shared);
    Machine.Advance(2000);
    CNCReply = Machine.HandleRequest(R"({"get":"cnc.info"})");
    Machine.HandleRequest(R"({"cmd":"work.order.add","order.code":"WO-BENCH","data":{"customer.code":"ACME",)"
                          R"("order.notes":"bench","files":[{"file.name":"bracket.nc","pieces.per.file":1,)"
                          R"("requested.pieces":100}]}})");
    // Fifty activations and deactivations: one hundred log items.
    const std::vector<int> First{2, 3, 4, 3}, Again{4, 3};
    for (int I = 0; I < 50; ++I) {
        for (int State : I == 0 ? First : Again)
            Machine.HandleRequest(
                QByteArray(R"({"set":"work.order.data","order.code":"WO-BENCH","data":{"order.state":)") +
                QByteArray::number(State) + "}}");
    }
    WorkOrderReply = Machine.HandleRequest(R"({"get":"work.order.data","order.code":"WO-BENCH"})");
}

bool RunCase(const std::string& Name)
{
    if (Name == "cnc-record")
        return TAPITCPEngineClient::CNCInfoFromReply(CNCReply).HasData;
    if (Name == "cnc-parse")
        return !nlohmann::json::parse(CNCReply.constData(), CNCReply.constData() + CNCReply.size()).is_null();
    if (Name == "order-record")
        return TAPITCPEngineClient::WorkOrderDataFromReply(WorkOrderReply).LogItems.size() == 100;
    if (Name == "order-parse")
        return !nlohmann::json::parse(WorkOrderReply.constData(), WorkOrderReply.constData() + WorkOrderReply.size())
                    .is_null();
    return Name == "none";
}

void Case(benchmark::State& State, const char* Name)
{
    for (auto _ : State)
        if (!RunCase(Name)) {
            State.SkipWithError("the reply did not read");
            return;
        }
}

} // namespace

int main(int argc, char** argv)
{
    PrepareReplies();
    if (argc == 4 && std::strcmp(argv[1], "--repeat") == 0) {
        const int Count = std::atoi(argv[3]);
        for (int I = 0; I < Count; ++I)
            if (!RunCase(argv[2]))
                return 1;
        return 0;
    }
    for (const char* Name : {"cnc-record", "cnc-parse", "order-record", "order-parse"})
        benchmark::RegisterBenchmark(Name, Case, Name)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(10)
            ->ReportAggregatesOnly(true);
    benchmark::Initialize(&argc, argv);
    TMedianReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();

    std::printf("\nreply to record, median per call (reply sizes: cnc.info %lld bytes, work order %lld bytes):\n",
                static_cast<long long>(CNCReply.size()), static_cast<long long>(WorkOrderReply.size()));
    for (const auto& [Record, Parse] :
         {std::pair{"cnc-record", "cnc-parse"}, std::pair{"order-record", "order-parse"}}) {
        const double R = Reporter.Medians[Record], P = Reporter.Medians[Parse];
        if (R > 0 && P > 0)
            std::printf("  %-13s %8.2f us   bare parse %8.2f us   ratio %.2fx (target <= 2.00x)\n", Record, R, P,
                        R / P);
    }
    return 0;
}
