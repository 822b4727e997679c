#pragma once
// Faults a station injects into its replies, for tests of the client's failure paths.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::station {

// Longest delay, of one fault, of all faults of a request together and of the station's
// own delay with them: ten minutes.
inline constexpr int kMaxDelayMs = 600000;
// Most bytes a fault's value may ask for (Truncate, Garbage and the hostile replies).
inline constexpr int kMaxFaultBytes = 64 * 1024 * 1024;
// Most faults a station holds at once; adding more is refused.
inline constexpr size_t kMaxFaults = 256;

enum class FaultKind {
    Delay, // wait value ms before answering (then answer normally or with another fault)
    Status, // answer with status value (default 500) and a small HTML error page
    Drop, // close the connection without sending a byte
    Truncate, // announce the full length, send value bytes (default half) and close
    Garbage, // answer 200 with value (default 512) bytes of binary junk instead of the body
    // Hostile replies: well-formed where the client expects it, but huge or undecodable.
    Bytes0xFF, // answer 200 with value (default 1 MiB) bytes 0xFF instead of the body
    LongTitle, // the reply's first "title" value becomes value (default 1 MB) bytes of text
    LongLyric, // a line of value (default 1 MB) bytes, tagged [00:00.00] to [00:09.00], goes
               // first in the reply's "lyric" value
    Padded, // value (default 16 MiB) bytes of HTML text go in front of the body
};

std::optional<FaultKind> faultKindFromName(std::string_view name);
std::string_view faultKindName(FaultKind kind);

struct Fault
{
    std::string pathPrefix; // applies to request paths starting with this; "" = every path
    FaultKind kind = FaultKind::Status;
    int value = 0; // 0 = the kind's default; kept to 0..kMaxDelayMs or 0..kMaxFaultBytes
    int count = -1; // number of requests it applies to; -1 = until cleared
};

// The value a kind's 0 stands for.
int defaultFaultValue(FaultKind kind);
// Largest value of a kind: kMaxDelayMs for Delay, 599 for Status, else kMaxFaultBytes.
int maxFaultValue(FaultKind kind);

// What to do with one request: the sum of the delays that match it and at most one
// other fault (the first added that matches).
struct FaultPlan
{
    int delayMs = 0; // at most kMaxDelayMs
    std::optional<Fault> action;
};

// Thread-safe list of at most kMaxFaults faults.
class FaultList
{
public:
    // Keeps the value within the kind's range. False, and nothing added, when the list
    // is full.
    bool add(Fault fault);
    void clear();
    // Picks the faults for a request path and uses up one of each picked fault's count.
    FaultPlan take(std::string_view path);

private:
    std::mutex m_mutex;
    std::vector<Fault> m_faults;
};

} // namespace sorvane::station
