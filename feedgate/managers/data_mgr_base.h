#pragma once
// Base of every data manager of the data service (and of the static data
// manager): the pull and push signals that announce arriving data of the
// manager's kind, the manager lock over its buffers, and the kind it serves.
//
// Threads: connecting and disconnecting may happen on any thread; each
// signal serialises them with its own mutex. The network IO fires the
// signals on its threads while it holds g_criticalsection, never while the
// manager lock is held, so a slot may call the manager's fetch operations.
// A slot may disconnect itself or any other slot while the signal runs; a
// slot disconnected during a fire is not called afterwards.
//
// Pattern of a manager: the data service (DataService) owns it and a static
// Instance() returns the running service's object; fetches and
// stores take _mutex (GuardedLock<qvmutex>) for the buffers only; the
// dispatcher stores first and fires afterwards, so a slot that fetches finds
// the data.

#include <cstdint>

#include <boost/signals2/signal.hpp>

#include "datahelpers/qvmutex.h"
#include "feedgate/api/signal_types.h"

// The data-arrival signal: eight arguments, void result, default combiner,
// group ordering and mutex.
using signal8 = boost::signals2::signal<DataArrivalSignature>;

class CDataMgrBase {
 public:
  CDataMgrBase() = default;
  // Ends every connection of both signals; no slot runs afterwards.
  virtual ~CDataMgrBase() = default;
  CDataMgrBase(const CDataMgrBase&) = delete;
  CDataMgrBase& operator=(const CDataMgrBase&) = delete;

  // Connect the slot at the back of the ungrouped slots of the pull (push)
  // signal. The manager keeps no record of its subscribers; the caller ends
  // the connection.
  boost::signals2::connection AttendDataPullRegister(const DataArrivalSlot& slot);
  boost::signals2::connection AttendDataPushRegister(const DataArrivalSlot& slot);

  // The eDataType_T the manager serves (0 when not set).
  int32_t GetDataType() const { return _data_type; }

  // Fired by the network IO's dispatcher after the store has finished:
  // push for a pushed (real-time) frame, pull for an answer to a request.
  // Members in this order so that the destructor ends the lock, then the
  // pull signal, then the push signal.
  signal8 _push_signal;
  signal8 _pull_signal;

 protected:
  // Set by the derived constructor right after the base is built.
  int32_t _data_type = 0;
  // Guards the derived manager's buffers only; never held during a fire.
  qvmutex _mutex;
};
