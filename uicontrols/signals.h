#pragma once
// Signals and slot owners: how controls report clicks, check changes, keys
// and mouse events to the windows that own them.
//
// A receiver derives from `has_slots` (usually through `CEventObject` or a
// control class) and connects one of its member functions to a signal. The
// signal owns its connections; the receiver remembers which signals it is
// connected to, so whichever of the two goes first cuts the links.
//
// Emission is re-entrant and tolerant of change: a slot may disconnect any
// connection, delete its own receiver, connect new slots or even delete the
// signal's owner. Connections removed during an emission are only marked
// dead and freed when the outermost emission ends, so the walk never touches
// freed memory; a dead connection is never called.
//
// Threads: UI thread only; nothing here locks.

#include <list>
#include <memory>
#include <set>

namespace ui {

class has_slots;

// The untyped face of every signal, as seen by its receivers.
class _signal_base {
public:
    virtual ~_signal_base() = default;
    // Drops every connection whose target is `target`.
    virtual void SlotDisconnect(has_slots* target) = 0;
    // Appends, for every connection to `oldTarget`, one to `newTarget`.
    virtual void SlotDuplicate(const has_slots* oldTarget, has_slots* newTarget) = 0;
};

class has_slots {
public:
    has_slots() = default;
    // A copy receives from the same signals as the object it was copied from.
    has_slots(const has_slots& other) {
        for (_signal_base* s : other.m_senders) {
            s->SlotDuplicate(&other, this);
        }
    }
    has_slots& operator=(const has_slots&) { return *this; }
    virtual ~has_slots() { disconnect_all(); }

    void signal_connect(_signal_base* sender) { m_senders.insert(sender); }
    void signal_disconnect(_signal_base* sender) { m_senders.erase(sender); }
    // Cuts every connection that targets this object.
    void disconnect_all() {
        const auto senders = m_senders;
        m_senders.clear();
        for (_signal_base* s : senders) s->SlotDisconnect(this);
    }
    const std::set<_signal_base*>& connected_signals() const { return m_senders; }

private:
    std::set<_signal_base*> m_senders;
};

// The sender type of every signal.
class CEventObject : public has_slots {
public:
    ~CEventObject() override = default;
};

template <class A1, class A2>
class _connection_base2 {
public:
    virtual ~_connection_base2() = default;
    virtual has_slots* GetTarget() const = 0;
    virtual void Invoke(A1 a1, A2 a2) = 0;
    virtual _connection_base2* Clone() = 0;
    virtual _connection_base2* Duplicate(has_slots* newTarget) = 0;
    bool dead = false;  // disconnected during an emission; freed afterwards
};

template <class T, class A1, class A2>
class _connection2 : public _connection_base2<A1, A2> {
public:
    using Member = void (T::*)(A1, A2);
    _connection2(T* target, Member member) : m_target(target), m_member(member) {}
    has_slots* GetTarget() const override { return m_target; }
    void Invoke(A1 a1, A2 a2) override { (static_cast<T*>(m_target)->*m_member)(a1, a2); }
    _connection_base2<A1, A2>* Clone() override { return new _connection2(m_target, m_member, Kept{}); }
    // The new target is a copy still under construction (has_slots' copy
    // constructor): it is kept as a has_slots and only seen as a T when a
    // signal calls it, by which time it is whole.
    _connection_base2<A1, A2>* Duplicate(has_slots* newTarget) override {
        return new _connection2(newTarget, m_member, Kept{});
    }

private:
    struct Kept {};
    _connection2(has_slots* target, Member member, Kept) : m_target(target), m_member(member) {}

    has_slots* m_target;
    Member m_member;
};

template <class A1, class A2>
class _signal_base2 : public _signal_base {
public:
    using Connection = _connection_base2<A1, A2>;

    _signal_base2() = default;
    _signal_base2(const _signal_base2&) = delete;
    _signal_base2& operator=(const _signal_base2&) = delete;
    ~_signal_base2() override {
        disconnect_all();
        if (m_alive) *m_alive = false;  // tells a running emission to stop
        FreeDead();
    }

    // Removes this signal from every receiver's set and frees the
    // connections. Nothing is called on the receivers.
    void disconnect_all() {
        for (Connection* c : m_connections) {
            if (c->dead) continue;
            c->GetTarget()->signal_disconnect(this);
            Drop(c);
        }
        Compact();
    }

    void disconnect(has_slots* target) {
        SlotDisconnect(target);
        target->signal_disconnect(this);
    }

    void SlotDisconnect(has_slots* target) override {
        for (Connection* c : m_connections) {
            if (!c->dead && c->GetTarget() == target) Drop(c);
        }
        Compact();
    }

    void SlotDuplicate(const has_slots* oldTarget, has_slots* newTarget) override {
        const std::list<Connection*> current = m_connections;
        for (Connection* c : current) {
            if (!c->dead && c->GetTarget() == oldTarget) {
                m_connections.push_back(c->Duplicate(newTarget));
                newTarget->signal_connect(this);
            }
        }
    }

    // Live connections, for tests and diagnostics.
    std::size_t connection_count() const {
        std::size_t n = 0;
        for (const Connection* c : m_connections) n += c->dead ? 0 : 1;
        return n;
    }

protected:
    // Marks a connection dead; `Compact` frees it.
    void Drop(Connection* c) { c->dead = true; }
    // Frees the dead connections unless an emission walks the list.
    void Compact() {
        if (m_emitting != 0) return;
        std::list<Connection*> kept;
        for (Connection* c : m_connections) {
            if (c->dead)
                delete c;
            else
                kept.push_back(c);
        }
        m_connections.swap(kept);
    }
    void FreeDead() {
        for (Connection* c : m_connections) {
            if (c->dead) delete c;
        }
        m_connections.clear();
    }

    std::list<Connection*> m_connections;
    int m_emitting = 0;
    std::shared_ptr<bool> m_alive;
};

template <class A1, class A2>
class signal2 : public _signal_base2<A1, A2> {

public:
    // Appends a connection; the same pair connected twice is called twice.
    template <class T>
    void connect(T* receiver, void (T::*member)(A1, A2)) {
        this->m_connections.push_back(new _connection2<T, A1, A2>(receiver, member));
        receiver->signal_connect(this);
    }

    // Calls the slots in connection order. The successor of each connection
    // is taken before it is called, so a connection appended while the last
    // one runs waits for the next emission.
    void emit(A1 a1, A2 a2) {
        if (!this->m_alive) this->m_alive = std::make_shared<bool>(true);
        const std::shared_ptr<bool> alive = this->m_alive;
        ++this->m_emitting;
        auto it = this->m_connections.begin();
        while (it != this->m_connections.end()) {
            auto next = std::next(it);
            if (!(*it)->dead) {
                (*it)->Invoke(a1, a2);
                if (!*alive) return;  // the signal went with its owner
            }
            it = next;
        }
        --this->m_emitting;
        this->Compact();
    }
    void operator()(A1 a1, A2 a2) { emit(a1, a2); }
};

}  // namespace ui
