#pragma once
// Base of every worker of the network layer: one object, one thread, which
// runs the subclass's svc loop until the task is stopped.
//
// Contract for subclasses: construct the base with the task name, set up
// the own members, call Start() as the last step of the constructor; the
// destructor calls Stop(), then Join(), and only then destroys its members.
// svc() loops while IsRunning() and checks it inside inner loops too. The
// destructor must not run on the task's own thread (it would wait for
// itself).

#include <mutex>
#include <thread>

class ptask {
public:
    // A null or empty name is replaced by the type name of the task class; a
    // name longer than 255 characters is cut.
    explicit ptask(const char* name);
    virtual ~ptask();
    ptask(const ptask&) = delete;
    ptask& operator=(const ptask&) = delete;

    // Starts the thread: 0 when started or already running, -1 when no thread
    // could be created (the task stays created and svc never runs).
    int Start();
    bool IsRunning();
    // Clears the running flag; does not wait.
    void Stop();
    const char* Name() const { return _name; }

protected:
    virtual int svc() { return 0; }
    // Waits without a time limit until the thread has ended. Subclass
    // destructors call Stop() and then this.
    void Join();

private:
    static void ThreadProc(ptask* task);

    char _name[256] = {};
    std::thread _thread;
    bool _running = false;
    std::recursive_mutex _task_mutex;
};
