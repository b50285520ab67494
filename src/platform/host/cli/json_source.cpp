#include "platform/host/cli/json_source.h"

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

constexpr double microsecondsPerMillisecond = 1000.0;

Json qmpSource(const QmpSnapshot& qmp) {
    return Json{{"kind", "qmp"},
                {"address", qmp.address},
                {"statusBefore", qmp.statusBefore},
                {"stoppedMilliseconds",
                 qmp.stopped ? Json(static_cast<double>(qmp.stoppedMicroseconds) / microsecondsPerMillisecond)
                             : Json(nullptr)}};
}

}  // namespace

Json sourceJson(const ImageSource& source) {
    if (source.qmp != nullptr) return qmpSource(*source.qmp);
    if (!source.file) return Json{{"kind", "machine"}, {"name", source.machine}};
    if (*source.file == standardInputName) return Json{{"kind", "standard-input"}};
    return Json{{"kind", "file"}, {"path", *source.file}};
}
