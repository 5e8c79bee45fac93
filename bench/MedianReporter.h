#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Console output as usual, plus the median of every repeated benchmark for the closing comparison.
class TMedianReporter : public benchmark::ConsoleReporter
{
public:
    // Plain text: the output usually goes to a log.
    TMedianReporter() : ConsoleReporter(OO_Tabular) {}
    // Function name -> median real time; and function name -> arguments -> median, for benchmarks run over sizes.
    std::map<std::string, double> Medians;
    std::map<std::string, std::map<std::string, double>> MediansByArgs;

    void ReportRuns(const std::vector<Run>& Runs) override
    {
        ConsoleReporter::ReportRuns(Runs);
        for (const Run& R : Runs)
            if (R.run_type == Run::RT_Aggregate && R.aggregate_name == "median" && !R.error_occurred) {
                Medians[R.run_name.function_name] = R.GetAdjustedRealTime();
                MediansByArgs[R.run_name.function_name][R.run_name.args] = R.GetAdjustedRealTime();
            }
    }
};
