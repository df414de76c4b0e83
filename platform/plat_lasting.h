// Storage for a record built once and never destroyed: a thread still at work while the
// process ends finds it in place. Unlike a record taken from the heap and never given
// back, it leaves nothing that the leak check finds lost once a driver library holding a
// copy of this layer is unloaded.
#pragma once
#include <new>

template <typename tdRecord> struct PLT_stLasting {
  alignas(tdRecord) unsigned char a_ucStore[sizeof(tdRecord)];
  // Builds the record; called once, by the reference that names it.
  tdRecord &fn_xBuild() { return *::new (static_cast<void *>(a_ucStore)) tdRecord; }
};
