// The benchmark table: each row timed through both DLLs (dll_bench --serve under Wine, asked
// for one run at a time), on the native core and on every peer library, the columns of a row
// taking turns, so that a row's figures all come from the same seconds. Also writes the chart
// the README shows.
//
// native_bench [--dll COLUMN COMMAND]... [--chart FILE]
//   --dll: a shell command that starts dll_bench --serve; its figures fill the column
// native_bench --peers ROW: the peers' figures for one row, as "library<TAB>what<TAB>median
//   <TAB>slowest<TAB>fastest" lines.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "engines/common/cpu_features.h"
#include "formats/library.h"
#include "common/bignum.h"
#include "peers.h"
#include "workloads.h"

namespace {

using tessaly::bench::Rate;
using tessaly::bench::Workload;

// dll_bench --serve in a child process, asked for one run of a row at a time.
class DllServer {
public:
    DllServer(std::string column, const std::string& command) : column_(std::move(column)) {
        // Close-on-exec, so that a later server (and Wine's own processes) does not hold this
        // one's pipes open: it would never see the end of its input.
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            close(toChild[1]);
            close(fromChild[0]);
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        requests_ = fdopen(toChild[1], "w");
        answers_ = fdopen(fromChild[0], "r");
        // Wine prints nothing before the program does; wait for it to load the DLL.
        for (std::string line; readLine(line);)
            if (line == "ready") {
                ready_ = true;
                break;
            }
        if (!ready_) std::fprintf(stderr, "native_bench: %s did not start: %s\n", column_.c_str(), command.c_str());
    }
    ~DllServer() {
        if (requests_ != nullptr) std::fclose(requests_);
        if (answers_ != nullptr) std::fclose(answers_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    const std::string& column() const { return column_; }

    // One run of the row, in MB/s; 0 when the server is gone.
    double run(const std::string& row) {
        if (!ready_) return 0;
        std::fprintf(requests_, "%s\n", row.c_str());
        std::fflush(requests_);
        std::string line;
        if (!readLine(line)) {
            ready_ = false;
            return 0;
        }
        return std::strtod(line.c_str() + line.find('\t') + 1, nullptr);
    }

private:
    bool readLine(std::string& line) {
        line.clear();
        char chunk[512];
        while (std::fgets(chunk, sizeof chunk, answers_)) {
            line += chunk;
            if (!line.empty() && line.back() == '\n') break;
        }
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        return !line.empty() || !std::feof(answers_);
    }

    std::string column_;
    pid_t pid_ = -1;
    FILE* requests_ = nullptr;
    FILE* answers_ = nullptr;
    bool ready_ = false;
};

struct PeerRate {
    std::string library, what;
    Rate rate;
};

struct Row {
    const Workload* workload;
    std::vector<Rate> dlls;  // one per DLL column
    Rate native;
    std::vector<PeerRate> peers;

    const PeerRate* fastestPeer() const {
        const PeerRate* best = nullptr;
        for (const auto& peer : peers)
            if (peer.rate.median > 0 && (best == nullptr || peer.rate.median > best->rate.median)) best = &peer;
        return best;
    }
    // The figures a goal holds for: each DLL's, then the native core's.
    std::vector<const Rate*> columns() const {
        std::vector<const Rate*> rates;
        for (const Rate& dll : dlls) rates.push_back(&dll);
        rates.push_back(&native);
        return rates;
    }
};

std::vector<PeerRate> measurePeers(const std::vector<tessaly::bench::Peer>& peers, const Workload& w) {
    std::vector<PeerRate> rates;
    for (const auto& peer : peers)
        rates.push_back({peer.library, peer.what, tessaly::bench::measure(peer.run, w.bytes)});
    return rates;
}

std::string payloadOf(const Workload& w) {
    return w.bytes == tessaly::bench::megabyte ? "1 MiB"
           : w.bytes >= 10000                  ? std::to_string(w.bytes / 1000) + " KB"
                                               : std::to_string(w.bytes) + " B";
}

// MB/s, or for small payloads ns per call; with the spread of the runs where asked.
std::string shown(const Workload& w, double megabytesPerSecond) {
    if (megabytesPerSecond <= 0) return "-";
    char text[32];
    if (w.perCall)
        std::snprintf(text, sizeof text, "%.0f ns", 1e3 * w.bytes / megabytesPerSecond);
    else
        std::snprintf(text, sizeof text, "%.0f MB/s", megabytesPerSecond);
    return text;
}

std::string shownWithSpread(const Workload& w, const Rate& rate) {
    if (rate.median <= 0) return "-";
    // For per-call rows the slowest run has the longest time, so the spread reads low to high.
    const double low = w.perCall ? rate.fastest : rate.slowest, high = w.perCall ? rate.slowest : rate.fastest;
    char spread[48];
    if (w.perCall)
        std::snprintf(spread, sizeof spread, " (%.0f-%.0f)", 1e3 * w.bytes / low, 1e3 * w.bytes / high);
    else
        std::snprintf(spread, sizeof spread, " (%.0f-%.0f)", low, high);
    return shown(w, rate.median) + spread;
}

std::string ratio(double ours, double theirs) {
    if (ours <= 0 || theirs <= 0) return "-";
    char text[16];
    std::snprintf(text, sizeof text, "%.2fx", ours / theirs);
    return text;
}

// What a row must reach, in every column (each DLL and the native core): its speed over the
// fastest peer's, or over the native core's for the matcher, which has no peer.
struct Goal {
    enum class Kind { none, atLeast, parity, withinNative };
    Kind kind = Kind::none;
    double factor = 0;

    std::string text() const {
        char out[40] = "-";
        if (kind == Kind::atLeast) std::snprintf(out, sizeof out, ">= %.1fx", factor);
        if (kind == Kind::parity) std::snprintf(out, sizeof out, "parity");
        if (kind == Kind::withinNative) std::snprintf(out, sizeof out, "within %.1fx of native", factor);
        return out;
    }
    // Parity: the median reaches the peer's own spread (its slowest run or better).
    bool heldBy(const Rate& ours, const Rate* peer, const Rate& native) const {
        switch (kind) {
            case Kind::atLeast:
                return peer != nullptr && ours.median >= factor * peer->median;
            case Kind::parity:
                return peer != nullptr && ours.median >= peer->slowest;
            case Kind::withinNative:
                return ours.median * factor >= native.median;
            case Kind::none:
                break;
        }
        return true;
    }
};

Goal goalOf(const Workload& w) {
    using Kind = Goal::Kind;
    const auto starts = [&](const char* prefix) { return w.name.rfind(prefix, 0) == 0; };
    if (starts("DoAES") && w.name.find("one block") != std::string::npos) return {Kind::atLeast, 1.2};
    // VAES: two blocks per instruction; AES-NI alone: one.
    if (starts("DoAES")) return {Kind::atLeast, tessaly::cpu::features().vaes ? 1.6 : 1.0};
    if (starts("DoDES") || starts("Do3DES")) return {Kind::atLeast, 5};
    // Four dependent table loads a round bound every implementation alike.
    if (w.name == "DoBlowfish") return {Kind::atLeast, 1.2};
    // The same instructions as the peers, on one dependent chain.
    if (starts("SHA_256") || w.name == "MD5_Ex (MD5)") return {Kind::parity};
    if (starts("MD5_Ex")) return {Kind::atLeast, 1.0};
    if (starts("DoBASE64")) return {Kind::atLeast, 6};
    if (starts("DoRSA")) return {Kind::atLeast, 2};
    if (starts("Exclusive_OR") || starts("Shift_Data") || starts("Substitution")) return {Kind::atLeast, 0.8};
    if (starts("MatchPattern_zk")) return {Kind::withinNative, 1.2};
    return {};
}

void printRow(const std::vector<std::string>& cells) {
    std::string line = "|";
    for (const auto& cell : cells) line += " " + cell + " |";
    std::puts(line.c_str());
}

void printTable(const std::vector<std::string>& columns, const std::vector<Row>& rows) {
    std::vector<std::string> header = {"Export", "payload"};
    for (const auto& column : columns) header.push_back(column);
    header.insert(header.end(), {"native core", "fastest peer", "peer figure"});
    for (const auto& column : columns) header.push_back(column.substr(0, column.find(" (")) + " / peer");
    header.insert(header.end(), {"native / peer", "goal: held in each column"});
    printRow(header);
    printRow(std::vector<std::string>(header.size(), "---"));
    for (const Row& row : rows) {
        const Workload& w = *row.workload;
        const PeerRate* peer = row.fastestPeer();
        std::vector<std::string> cells = {w.name, payloadOf(w)};
        for (const Rate& dll : row.dlls) cells.push_back(shownWithSpread(w, dll));
        cells.push_back(shownWithSpread(w, row.native));
        cells.push_back(peer == nullptr               ? "-"
                        : peer->library == peer->what ? peer->library
                                                      : peer->library + " " + peer->what);
        cells.push_back(peer == nullptr ? "-" : shownWithSpread(w, peer->rate));
        for (const Rate& dll : row.dlls) cells.push_back(ratio(dll.median, peer == nullptr ? 0 : peer->rate.median));
        cells.push_back(ratio(row.native.median, peer == nullptr ? 0 : peer->rate.median));
        const Goal goal = goalOf(w);
        std::string verdict = goal.text();
        if (goal.kind != Goal::Kind::none) {
            const char* separator = ": ";
            for (const Rate* rate : row.columns()) {
                verdict += separator;
                verdict += goal.heldBy(*rate, peer == nullptr ? nullptr : &peer->rate, row.native) ? "held" : "MISSED";
                separator = ", ";
            }
        }
        cells.push_back(verdict);
        printRow(cells);
    }
}

// Every peer's median on every row, for the record.
void printPeerTable(const std::vector<Row>& rows) {
    std::vector<std::string> libraries;
    for (const Row& row : rows)
        for (const auto& peer : row.peers)
            if (std::find(libraries.begin(), libraries.end(), peer.library) == libraries.end())
                libraries.push_back(peer.library);
    std::vector<std::string> header = {"Export"};
    header.insert(header.end(), libraries.begin(), libraries.end());
    printRow(header);
    printRow(std::vector<std::string>(header.size(), "---"));
    for (const Row& row : rows) {
        if (row.peers.empty()) continue;
        std::vector<std::string> cells = {row.workload->name};
        for (const auto& library : libraries) {
            std::string cell = "-";
            for (const auto& peer : row.peers)
                if (peer.library == library) cell = shown(*row.workload, peer.rate.median);
            cells.push_back(cell);
        }
        printRow(cells);
    }
}

// The processor as /proc/cpuinfo names it, with its vendor, family and model numbers: a
// figure means something only beside the processor it came from (the same name covers several
// generations of a virtual machine's processor).
std::string machine() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::map<std::string, std::string> fields;
    for (std::string line; std::getline(cpuinfo, line) && !line.empty();) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        key.erase(key.find_last_not_of(" \t") + 1);
        fields.emplace(key, colon + 2 <= line.size() ? line.substr(colon + 2) : "");
    }
    const auto field = [&](const char* key) { return fields.count(key) ? fields[key] : std::string("?"); };
    std::string model = fields.count("model name") ? fields["model name"] : "unknown processor";
    if (fields.count("vendor_id"))
        model += " (" + field("vendor_id") + ", family " + field("cpu family") + ", model " + field("model") + ")";
    else if (fields.count("CPU implementer"))
        model += " (implementer " + field("CPU implementer") + ", part " + field("CPU part") + ")";
    char date[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d", std::gmtime(&now));
    return model + ", " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " processors, " + date;
}

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    return out;
}

// One bar per row and DLL: its speed over the fastest peer's, on a logarithmic scale from
// 1/16 to 16, with 1.0 marked.
void writeChart(const char* file, const std::vector<std::string>& columns, const std::vector<Row>& rows) {
    const char* colours[] = {"#4c72b0", "#dd8452", "#55a868"};
    const double left = 230, width = 520, barHeight = 9, rowGap = 6, top = 50;
    const double lowest = 1.0 / 16, highest = 16;
    const auto x = [&](double r) {
        r = std::min(std::max(r, lowest), highest);
        return left + width * (std::log2(r) - std::log2(lowest)) / (std::log2(highest) - std::log2(lowest));
    };
    std::vector<const Row*> shownRows;
    for (const Row& row : rows)
        if (row.fastestPeer() != nullptr) shownRows.push_back(&row);
    const double rowHeight = columns.size() * barHeight + rowGap;
    const double height = top + shownRows.size() * rowHeight + 50;
    std::ofstream svg(file);
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"" << height
        << "\" font-family=\"sans-serif\" font-size=\"11\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"10\" y=\"18\" font-size=\"13\">TessalyEn_M.dll over the fastest peer library (log scale; right "
           "of 1.0 is faster)</text>\n"
        << "<text x=\"10\" y=\"34\" fill=\"#555\">" << escaped(machine()) << "</text>\n";
    for (double r = lowest; r <= highest; r *= 2) {
        svg << "<line x1=\"" << x(r) << "\" y1=\"" << top - 4 << "\" x2=\"" << x(r) << "\" y2=\"" << height - 40
            << "\" stroke=\"" << (r == 1 ? "#000" : "#ddd") << "\" stroke-width=\"" << (r == 1 ? 1.5 : 1) << "\"/>\n";
        char label[16];
        std::snprintf(label, sizeof label, r < 1 ? "1/%.0f" : "%.0f", r < 1 ? 1 / r : r);
        svg << "<text x=\"" << x(r) << "\" y=\"" << height - 28 << "\" text-anchor=\"middle\">" << label << "</text>\n";
    }
    double y = top;
    for (const Row* row : shownRows) {
        svg << "<text x=\"" << left - 6 << "\" y=\"" << y + rowHeight / 2 << "\" text-anchor=\"end\">"
            << escaped(row->workload->name) << "</text>\n";
        const double peer = row->fastestPeer()->rate.median;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const double r = row->dlls[c].median / peer;
            if (row->dlls[c].median > 0) {
                const double from = std::min(x(1), x(r)), to = std::max(x(1), x(r));
                svg << "<rect x=\"" << from << "\" y=\"" << y + c * barHeight << "\" width=\""
                    << std::max(to - from, 1.0) << "\" height=\"" << barHeight - 1 << "\" fill=\"" << colours[c % 3]
                    << "\"/>\n";
                char label[16];
                std::snprintf(label, sizeof label, "%.2f", r);
                svg << "<text x=\"" << to + 3 << "\" y=\"" << y + c * barHeight + barHeight - 2 << "\" font-size=\"8\">"
                    << label << "</text>\n";
            }
        }
        y += rowHeight;
    }
    for (std::size_t c = 0; c < columns.size(); ++c)
        svg << "<rect x=\"" << 10 + 200 * c << "\" y=\"" << height - 16 << "\" width=\"10\" height=\"10\" fill=\""
            << colours[c % 3] << "\"/><text x=\"" << 24 + 200 * c << "\" y=\"" << height - 7 << "\">"
            << escaped(columns[c]) << "</text>\n";
    svg << "</svg>\n";
}

// One group through the decimal arithmetic of bignum.h, for scale.
double decimalMicrosecondsPerGroup() {
    using namespace tessaly::bignum;
    const auto decimal = [](const char* digits) {
        DecimalNumber a{};
        const std::size_t n = std::strlen(digits);
        for (std::size_t i = 0; i < n; ++i) a[128 - n + i] = static_cast<std::uint8_t>(digits[i] - '0');
        return a;
    };
    ExponentBits bits{};
    DecimalNumber result{};
    const auto start = std::chrono::steady_clock::now();
    binaryExpansion(decimal(tessaly::bench::rsaExponent), bits);
    modularPower(decimal("926365495"), decimal(tessaly::bench::rsaModulus), result, bits);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    tessaly::bench::Exports exports;
#define TESSALY_BENCH_BIND(member, name) exports.member = &name;
    TESSALY_BENCH_EXPORTS(TESSALY_BENCH_BIND)
#undef TESSALY_BENCH_BIND
    tessaly::bench::Buffers buffers(exports);
    const auto peers = tessaly::bench::peers(buffers);
    const auto workloads = tessaly::bench::workloads(exports, buffers);
    const auto peersOf = [&](const Workload& w) {
        const auto found = peers.find(w.name);
        return found == peers.end() ? std::vector<tessaly::bench::Peer>{} : found->second;
    };

    if (argc > 2 && std::string(argv[1]) == "--peers") {
        for (const auto& w : workloads)
            if (w.name == argv[2])
                for (const auto& peer : measurePeers(peersOf(w), w))
                    std::printf("%s\t%s\t%.6g\t%.6g\t%.6g\n", peer.library.c_str(), peer.what.c_str(), peer.rate.median,
                                peer.rate.slowest, peer.rate.fastest);
        return 0;
    }

    std::vector<std::unique_ptr<DllServer>> dlls;
    const char* chart = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--dll" && i + 2 < argc) {
            dlls.push_back(std::make_unique<DllServer>(argv[i + 1], argv[i + 2]));
            i += 2;
        } else if (option == "--chart" && i + 1 < argc) {
            chart = argv[++i];
        } else {
            std::fprintf(stderr, "usage: native_bench [--dll COLUMN COMMAND]... [--chart FILE]\n");
            return 2;
        }
    }
    std::vector<std::string> columns;
    for (const auto& dll : dlls) columns.push_back(dll->column());

    // The columns of a row take turns, one run each, until each has its runs: a neighbour's
    // burst on a shared machine then slows every column alike, not all of one column's runs.
    std::vector<Row> rows;
    for (const auto& w : workloads) {
        const auto rowPeers = peersOf(w);
        const tessaly::bench::Timing native(w.run, w.bytes);
        std::vector<tessaly::bench::Timing> peerTimings;
        for (const auto& peer : rowPeers) peerTimings.emplace_back(peer.run, w.bytes);
        std::vector<std::vector<double>> dllRuns(dlls.size()), peerRuns(rowPeers.size());
        std::vector<double> nativeRuns;
        for (int turn = 0; turn < tessaly::bench::runsPerFigure; ++turn) {
            for (std::size_t d = 0; d < dlls.size(); ++d) dllRuns[d].push_back(dlls[d]->run(w.name));
            nativeRuns.push_back(native.run());
            for (std::size_t p = 0; p < rowPeers.size(); ++p) peerRuns[p].push_back(peerTimings[p].run());
        }
        Row row{&w, {}, tessaly::bench::rateOf(nativeRuns), {}};
        for (auto& runs : dllRuns)
            row.dlls.push_back(std::find(runs.begin(), runs.end(), 0.0) == runs.end() ? tessaly::bench::rateOf(runs)
                                                                                      : Rate{});
        for (std::size_t p = 0; p < rowPeers.size(); ++p)
            row.peers.push_back({rowPeers[p].library, rowPeers[p].what, tessaly::bench::rateOf(peerRuns[p])});
        rows.push_back(std::move(row));
        std::fprintf(stderr, "measured %s\n", w.name.c_str());
    }
    std::printf(
        "MB/s for 1 MiB payloads, ns per call for small ones: the median of %d runs, with the\n"
        "slowest and fastest run in brackets. The columns of a row take turns, one run each.\n"
        "The ratio is the DLL's speed over the fastest peer's (above 1: faster). Each row's goal\n"
        "holds for both DLLs and the native core, on every processor the bench has seen.\n\n",
        tessaly::bench::runsPerFigure);
    std::printf("Measured on %s.\n", machine().c_str());
    // The paths named as tessaly --version names them.
    const char* separator = "fast paths of the native core:";
    for (const auto& active : tessaly::formats::activePaths()) {
        std::printf("%s %s %s", separator, active.engine, active.path);
        separator = ",";
    }
    std::printf("\n\n");
    printTable(columns, rows);
    std::printf("\nEvery peer's median:\n\n");
    printPeerTable(rows);
    std::printf(
        "\nDoRSA per group is the 64-group figure / 64. For scale, the decimal arithmetic takes "
        "%.0f us for one group.\n",
        decimalMicrosecondsPerGroup());
    if (chart != nullptr) writeChart(chart, columns, rows);

    return 0;
}
