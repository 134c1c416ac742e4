#include "model/window.h"

#include "control/seams.h"
#include "platform/seam.h"

namespace zix::model {

namespace {

void batchSession(std::array<double, 9>& /*m*/, int& ret) { ret = 0; }
const SessionServices kBatchSession{batchSession};
platform::Seam<SessionServices> g_session{kBatchSession};

}  // namespace

void installSessionServices(const SessionServices* services) { g_session.install(services); }

void molmenu(std::array<double, 9>& m, int& ret) { g_session().molmenu(m, ret); }

// The loading, fitting and drawing of the model are not built yet: the
// driver draws nothing and changes nothing.
void molwin(int /*mode*/) {}

void connectModelWindow() {
    static const control::ModelWindowServices kModelWindow{&molwin};
    control::installModelWindowServices(&kModelWindow);
}

}  // namespace zix::model
