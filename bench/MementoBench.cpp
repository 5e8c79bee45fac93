// Save and load of a work-order-sized document (8 files, notes, 200 log items) through the memento,
// next to bare pugixml building, writing, parsing and reading the same tree, once with a plain
// write and once with the same atomic write the memento does; prints the medians and the ratios.
#include "workorders/model/XMLMemento.h"

#include "MedianReporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <string>

namespace {

// Log items in both trees; also printed in the summary.
constexpr int LogItems = 200;
// The single XML file every benchmark saves to and loads from, set in main.
QString FileName;

// Twenty names, written in this order with values 133000000000000001 to 133000000000000020 and
// summed back in the same order.
const char* const DataAttributes[] = {
    "revision_number",   "order_state",        "order_locked",        "order_priority",        "job_order_code",
    "customer_code",     "item_code",          "material_code",       "use_deadline_datetime", "creation_datetime",
    "deadline_datetime", "reception_datetime", "acceptance_datetime", "begin_datetime",        "end_datetime",
    "archived_datetime", "time_for_setup",     "time_for_idle",       "time_for_work",         "time_total"};

// Reads every value back so neither side can skip the work of converting text.
int64_t ReadMemento(const IMementoPtr& Root)
{
    // The sum only ties every read to a result that DoNotOptimize can keep.
    int64_t sum = 0;
    // Each GetChild result is used unchecked: the loaded tree must have the shape Memento builds.
    const IMementoPtr order = Root->GetChild(QStringLiteral("work_order"));
    const IMementoPtr data = order->GetChild(QStringLiteral("data"));
    for (const char* name : DataAttributes) {
        int64_t value = 0;
        // The return value is ignored; value starts at 0 for each name.
        data->GetInt64(QLatin1String(name), value);
        sum += value;
    }
    // Eight files; only the name length and requested pieces are read, matching ReadBare.
    for (const IMementoPtr& file : data->GetChildren(QStringLiteral("file"))) {
        QString name;
        int32_t pieces = 0;
        file->GetString(QStringLiteral("file_name"), name);
        file->GetInteger(QStringLiteral("requested_pieces"), pieces);
        sum += name.size() + pieces;
    }
    QString notes;
    // The notes are element text, not an attribute.
    data->GetChild(QStringLiteral("order_notes"))->GetTextData(notes);
    sum += notes.size();
    // Four values per log, two numbers and two strings, as ReadBare reads them.
    for (const IMementoPtr& log : order->GetChild(QStringLiteral("logs"))->GetChildren(QStringLiteral("log"))) {
        int32_t id = 0;
        int64_t when = 0;
        QString info1, info2;
        log->GetInteger(QStringLiteral("log_id"), id);
        log->GetInt64(QStringLiteral("log_datetime"), when);
        log->GetString(QStringLiteral("log_info_1"), info1);
        log->GetString(QStringLiteral("log_info_2"), info2);
        sum += id + when + info1.size() + info2.size();
    }
    return sum;
}

// Each iteration builds the whole document, saves it, loads it back and reads it, so the time
// covers the full round trip.
void Memento(benchmark::State& State)
{
    for (auto _ : State) {
        IMementoPtr root = CreateMementoDocument(QStringLiteral("work_order_root"));
        IMementoPtr order = root->CreateChild(QStringLiteral("work_order"));
        order->PutInteger(QStringLiteral("version"), 1);
        order->PutString(QStringLiteral("order_code"), QStringLiteral("WO-2026-0001"));
        IMementoPtr data = order->CreateChild(QStringLiteral("data"));
        int64_t n = 1;
        // n counts up from 1, so each attribute gets a distinct value.
        for (const char* name : DataAttributes)
            data->PutInt64(QLatin1String(name), 133000000000000000LL + n++);
        for (int i = 0; i < 8; ++i) {
            IMementoPtr file = data->CreateChild(QStringLiteral("file"));
            file->PutInteger(QStringLiteral("id"), i);
            // Eight program paths, part_0 to part_7.
            file->PutString(QStringLiteral("file_name"), QStringLiteral("/programs/part_%1.nc").arg(i));
            file->PutInteger(QStringLiteral("file_state"), 0);
            file->PutInteger(QStringLiteral("pieces_per_file"), 1);
            file->PutInteger(QStringLiteral("requested_pieces"), 10 + i);
            file->PutInteger(QStringLiteral("produced_pieces"), i);
            file->PutInteger(QStringLiteral("discarded_pieces"), 0);
        }
        // The carriage return and line feed make the save and load carry line breaks through
        // element text.
        data->CreateChild(QStringLiteral("order_notes"))->PutTextData(QStringLiteral("first line\r\nsecond line"));
        data->CreateChild(QStringLiteral("operator_notes"))->PutTextData(QStringLiteral("checked"));
        IMementoPtr logs = order->CreateChild(QStringLiteral("logs"));
        for (int i = 0; i < LogItems; ++i) {
            IMementoPtr log = logs->CreateChild(QStringLiteral("log"));
            // i % 9 gives ids 0 to 8 in turn; info_1 cycles through the eight file paths.
            log->PutInteger(QStringLiteral("log_id"), i % 9);
            log->PutInt64(QStringLiteral("log_datetime"), 133000000000000000LL + i);
            log->PutString(QStringLiteral("log_info_1"), QStringLiteral("/programs/part_%1.nc").arg(i % 8));
            log->PutString(QStringLiteral("log_info_2"), QStringLiteral("operator %1").arg(i));
        }
        // Saving goes through the memento's persistable interface, the same atomic write
        // BarePugixml<true> copies.
        if (!AsPersistable(root)->SaveToFile(FileName, xmf_UTF8, false)) {
            State.SkipWithError("save failed");
            return;
        }
        // A null pointer means the file did not load.
        IMementoPtr loaded = CreateMementoFromFile(FileName);
        if (!loaded) {
            State.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(ReadMemento(loaded));
    }
}

// Builds, node for node, the document Memento builds: the same names, values and order.
void BuildBare(pugi::xml_document& Document)
{
    // The XML declaration, as the first node of the document.
    pugi::xml_node declaration = Document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    pugi::xml_node order = Document.append_child("work_order_root").append_child("work_order");
    order.append_attribute("version") = 1;
    order.append_attribute("order_code") = "WO-2026-0001";
    pugi::xml_node data = order.append_child("data");
    long long n = 1;
    for (const char* name : DataAttributes)
        data.append_attribute(name) = 133000000000000000LL + n++;
    for (int i = 0; i < 8; ++i) {
        pugi::xml_node file = data.append_child("file");
        file.append_attribute("id") = i;
        // pugixml copies the value when an attribute is assigned, so the temporary string may end
        // right after.
        file.append_attribute("file_name") = ("/programs/part_" + std::to_string(i) + ".nc").c_str();
        file.append_attribute("file_state") = 0;
        file.append_attribute("pieces_per_file") = 1;
        file.append_attribute("requested_pieces") = 10 + i;
        file.append_attribute("produced_pieces") = i;
        file.append_attribute("discarded_pieces") = 0;
    }
    data.append_child("order_notes").text() = "first line\r\nsecond line";
    data.append_child("operator_notes").text() = "checked";
    pugi::xml_node logs = order.append_child("logs");
    for (int i = 0; i < LogItems; ++i) {
        pugi::xml_node log = logs.append_child("log");
        log.append_attribute("log_id") = i % 9;
        log.append_attribute("log_datetime") = 133000000000000000LL + i;
        log.append_attribute("log_info_1") = ("/programs/part_" + std::to_string(i % 8) + ".nc").c_str();
        log.append_attribute("log_info_2") = ("operator " + std::to_string(i)).c_str();
    }
}

// Reads the same values ReadMemento reads, through pugixml's converters, and sums them.
long long ReadBare(const pugi::xml_document& Loaded)
{
    long long sum = 0;
    const pugi::xml_node order = Loaded.child("work_order_root").child("work_order");
    const pugi::xml_node data = order.child("data");
    for (const char* name : DataAttributes)
        sum += data.attribute(name).as_llong();
    // std::string counts bytes where QString counts UTF-16 units; with the ASCII values written
    // here both give the same lengths.
    for (pugi::xml_node file : data.children("file"))
        sum += std::string(file.attribute("file_name").value()).size() + file.attribute("requested_pieces").as_int();
    sum += std::string(data.child("order_notes").text().get()).size();
    for (pugi::xml_node log : order.child("logs").children("log"))
        sum += log.attribute("log_id").as_int() + log.attribute("log_datetime").as_llong() +
               std::string(log.attribute("log_info_1").value()).size() +
               std::string(log.attribute("log_info_2").value()).size();
    return sum;
}

// Collects pugixml's output in memory, so the atomic path can hand it to QSaveFile in one write.
class TByteArrayWriter final : public pugi::xml_writer
{
public:
    QByteArray Bytes;
    void write(const void* data, size_t size) override
    {
        // Appends each chunk; pugixml may call write several times for one document.
        Bytes.append(static_cast<const char*>(data), qsizetype(size));
    }
};

// Atomic: the same temporary-file-and-rename write (with its flush to disk) the memento uses.
template <bool Atomic> void BarePugixml(benchmark::State& State)
{
    // Converted once, outside the loop, for pugixml's char-based file calls.
    const std::string path = FileName.toStdString();
    for (auto _ : State) {
        pugi::xml_document document;
        BuildBare(document);
        bool saved;
        if constexpr (Atomic) {
            TByteArrayWriter writer;
            // Tab indentation, as the plain path writes.
            document.save(writer, "\t", pugi::format_indent);
            QSaveFile file(FileName);
            // QSaveFile writes to a temporary file and commit renames it over FileName; a short
            // write or a failed commit counts as a failed save.
            saved = file.open(QIODevice::WriteOnly) && file.write(writer.Bytes) == writer.Bytes.size() && file.commit();
        } else {
            // Writes the file directly, with no temporary file and no rename.
            saved = document.save_file(path.c_str(), "\t", pugi::format_indent);
        }
        if (!saved) {
            State.SkipWithError("save failed");
            return;
        }
        pugi::xml_document loaded;
        // parse_ws_pcdata keeps text nodes made only of whitespace, which the default parse drops.
        if (!loaded.load_file(path.c_str(), pugi::parse_default | pugi::parse_ws_pcdata)) {
            State.SkipWithError("load failed");
            return;
        }
        // Fed to DoNotOptimize so the reads cannot be dropped.
        benchmark::DoNotOptimize(ReadBare(loaded));
    }
}

} // namespace

BENCHMARK(Memento)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
// Renamed so the report, and main's lookups, use "BarePugixml" rather than the template spelling.
BENCHMARK(BarePugixml<false>)
    ->Name("BarePugixml")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);
BENCHMARK(BarePugixml<true>)
    ->Name("BarePugixmlAtomicWrite")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    FileName = dir.filePath(QStringLiteral("work-order.xml"));

    // Interleaved repetitions: load from other processes falls on both alike.
    std::vector<char*> arguments(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    // After argv[0]; interleave must outlive Initialize, since the vector holds its pointer.
    arguments.insert(arguments.begin() + 1, interleave.data());
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // operator[] gives 0 for a missing name, which the check below treats as no result.
    const double bare = reporter.Medians["BarePugixml"];
    const double atomic = reporter.Medians["BarePugixmlAtomicWrite"];
    const double memento = reporter.Medians["Memento"];
    if (bare <= 0 || atomic <= 0 || memento <= 0)
        return 0;
    std::printf("\nwork order with %d log items, save + load, median wall time:\n", LogItems);
    std::printf("  bare pugixml, plain write      %9.2f us\n", bare);
    std::printf("  bare pugixml, atomic write     %9.2f us\n", atomic);
    std::printf("  memento (atomic write)         %9.2f us\n", memento);
    // E.g. memento 300 us against bare 200 us prints 1.50x, the target limit.
    std::printf("  ratio to bare, plain write     %9.2fx (target <= 1.50x)\n", memento / bare);
    // The same write method on both sides, so this ratio leaves out the cost of the atomic write
    // and shows the memento layer alone.
    std::printf("  ratio to bare, same write      %9.2fx\n", memento / atomic);
    return 0;
}
