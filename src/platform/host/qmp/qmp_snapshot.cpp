#include "platform/host/qmp/qmp_snapshot.h"

#include <chrono>

#include "platform/host/qmp/held_signals.h"
#include "platform/host/qmp/private_temp_file.h"
#include "platform/host/qmp/qmp_address.h"
#include "platform/host/qmp/qmp_client.h"
#include "platform/host/qmp/qmp_socket.h"

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using Outcome = QmpClient::Outcome;

constexpr int firstCpu = 0;
constexpr const char* temporaryPrefix = "slingerpotvast-memsave";
constexpr const char* mayStillBeStopped = "the guest may still be stopped: give it 'cont' in QEMU's monitor";
constexpr const char* runsAgain = "the guest runs again";

// False when query-cpus-fast lists no CPU 0 (memsave reads through that CPU's view).
// A QEMU older than the command is not asked.
bool hasFirstCpu(QmpClient& qmp, std::string& error) {
    Json cpus;
    std::string why;
    Outcome asked = qmp.execute("query-cpus-fast", nullptr, cpus, why);
    if (asked == Outcome::refused) return true;  // memsave itself says what is wrong
    if (asked == Outcome::failed) {
        error = why;
        return false;
    }
    std::string listed;
    for (const Json& cpu : cpus.is_array() ? cpus : Json::array()) {
        if (!cpu.is_object() || !cpu.contains("cpu-index") || !cpu["cpu-index"].is_number_integer()) continue;
        if (cpu["cpu-index"] == firstCpu) return true;
        listed += (listed.empty() ? "" : ", ") + cpu["cpu-index"].dump();
    }
    error = "the guest has no CPU 0, through which memory is read as the CPU sees it (its CPUs: " +
            (listed.empty() ? std::string("none") : listed) + ")";
    return false;
}

// The exchange; file is where QEMU writes the memory.
bool readGuest(QmpClient& qmp, HeldSignals& signals, const std::string& file, QmpSnapshot& snapshot,
               std::string& error) {
    Json status;
    if (qmp.execute("query-status", nullptr, status, error) != Outcome::done) return false;
    if (!status.is_object() || !status.contains("status") || !status["status"].is_string() ||
        !status.contains("running") || !status["running"].is_boolean()) {
        error = "the reply to 'query-status' has no status";
        return false;
    }
    snapshot.statusBefore = status["status"].get<std::string>();
    bool running = status["running"].get<bool>();
    if (!hasFirstCpu(qmp, error)) return false;
    Json memsave{{"val", 0}, {"size", qmpSnapshotBytes}, {"filename", file}, {"cpu-index", firstCpu}};
    Json result;
    if (!running) return qmp.execute("memsave", memsave, result, error) == Outcome::done;

    // From here until cont has answered, SIGINT, SIGTERM and SIGHUP wait.
    signals.holdInWaits(true);
    Clock::time_point start = Clock::now();
    Outcome stopped = qmp.execute("stop", nullptr, result, error);
    if (stopped == Outcome::refused) {
        signals.holdInWaits(false);
        return false;
    }
    snapshot.stopped = true;
    std::string saveError = error;
    Outcome saved = stopped == Outcome::done ? qmp.execute("memsave", memsave, result, saveError) : Outcome::failed;
    // cont goes even after a stop without reply: QEMU runs commands in turn, so it follows the stop.
    std::string contError = "the connection is lost";
    Outcome resumed = qmp.lost() ? Outcome::failed : qmp.execute("cont", nullptr, result, contError);
    snapshot.stoppedMicroseconds = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    signals.holdInWaits(false);
    if (resumed != Outcome::done) {
        error = (saved == Outcome::done ? "" : saveError + "; then ") + contError + "; " + mayStillBeStopped;
        return false;
    }
    if (saved != Outcome::done) {
        error = saveError + "; " + runsAgain;
        return false;
    }
    return true;
}

// What QEMU left in the file: all of it, else why (it writes on its own machine).
bool wholeSnapshot(const PrivateTempFile& file, std::string& error) {
    long long size = file.size();
    if (size == qmpSnapshotBytes) return true;
    std::string folder = file.path().substr(0, file.path().rfind('/'));
    error = "memsave left " + std::to_string(size < 0 ? 0 : size) + " of " + std::to_string(qmpSnapshotBytes) +
            " bytes in the temporary file: QEMU must run on this machine and be able to write in " + folder +
            " (TMPDIR names another folder)";
    return false;
}

}  // namespace

bool takeQmpSnapshot(const std::string& address, const std::optional<SegmentOffset>& lol, SimulatedPc& pc,
                     QmpSnapshot& snapshot, ImageLoad& load, std::string& error) {
    snapshot.address = address;
    std::optional<QmpAddress> where = parseQmpAddress(address, error);
    if (!where) return false;
    HeldSignals signals;
    bool read = false;
    {
        PrivateTempFile file;
        {
            QmpSocket socket(signals);
            QmpClient qmp(socket);
            read = socket.connectTo(*where, qmpTimeout, error) && qmp.open(error) &&
                   file.create(temporaryPrefix, error) && readGuest(qmp, signals, file.path(), snapshot, error);
        }
        // memsave through CPU 0 writes the CPU's view: a raw file that says so.
        load.view = ImageView::linear;
        read = read && wholeSnapshot(file, error) && loadImageFile(file.path(), lol, pc, error, load);
    }
    // The file is gone: a signal held till now may end the program.
    if (signals.caught() != 0) {
        read = false;
        error = "interrupted";
    }
    signals.release();
    return read;
}
