#include "feedgate/wire/channels/ptask.h"

#include <cstring>
#include <system_error>
#include <typeinfo>

ptask::ptask(const char* name) {
    // A nameless task takes its class's type name in Start, when the
    // subclass part exists.
    if (name && *name) std::strncpy(_name, name, sizeof _name - 1);
}

ptask::~ptask() {
    Stop();
    // A subclass joins before its members go; a task used directly joins here.
    Join();
}

int ptask::Start() {
    std::thread previous;
    {
        std::lock_guard lock(_task_mutex);
        if (_running) return 0;
        previous = std::move(_thread);
    }
    // A previous run was stopped or ended by itself; its thread finishes
    // without the task lock held by us (it takes it on its way out).
    if (previous.joinable() && previous.get_id() != std::this_thread::get_id()) previous.join();
    else if (previous.joinable()) previous.detach();
    std::lock_guard lock(_task_mutex);
    if (_running) return 0;
    if (_name[0] == '\0') std::strncpy(_name, typeid(*this).name(), sizeof _name - 1);
    try {
        _thread = std::thread(&ptask::ThreadProc, this);
    } catch (const std::system_error&) {
        return -1;
    }
    _running = true;
    return 0;
}

bool ptask::IsRunning() {
    std::lock_guard lock(_task_mutex);
    return _running;
}

void ptask::Stop() {
    std::lock_guard lock(_task_mutex);
    if (_running) _running = false;
}

void ptask::Join() {
    if (_thread.joinable() && _thread.get_id() != std::this_thread::get_id()) _thread.join();
}

// Start has set the running flag already; setting it again here would undo
// a Stop that came between Start and the thread's first instruction.
void ptask::ThreadProc(ptask* task) {
    task->svc();
    std::lock_guard lock(task->_task_mutex);
    task->_running = false;
}
