// Child process of the settings crash test. Modes:
//   crash_writer <store> run            endless generations of writes; after
//                                       each call returns, prints the number
//                                       of completed ops ("<n>\n") to stdout
//   crash_writer <store> kill-in-batch  sets "x"/"y" inside a batch, then
//                                       kills itself before the batch ends
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "crash_scheme.h"
#include "engine/settings_store.h"

using engine::SettingsStore;
using namespace crash_scheme;

namespace {

void ack(long long ops) {
  char buf[32];
  int n = std::snprintf(buf, sizeof buf, "%lld\n", ops);
  if (::write(1, buf, static_cast<size_t>(n)) != n) _exit(3);
}

void writeSingle(SettingsStore& store, int g, int i) {
  switch (i % 3) {
    case 0:
      store.setInt(singleKey(i), g);
      break;
    case 1:
      store.setString(singleKey(i), text(g, i));
      break;
    default:
      store.setDouble(singleKey(i), number(g, i));
      break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  SettingsStore store(argv[1]);
  if (std::strcmp(argv[2], "kill-in-batch") == 0) {
    SettingsStore::Batch batch(store);
    store.setInt("x", 2);
    store.setString("y", std::string(100000, 'y'));  // large enough to spill to the journal
    ::kill(::getpid(), SIGKILL);
    return 1;
  }
  for (int g = store.getInt("gen", 0) + 1;; ++g) {
    long long base = static_cast<long long>(g - 1) * kOpsPerGeneration;
    for (int i = 0; i < kSingles; ++i) {
      writeSingle(store, g, i);
      ack(base + i + 1);
    }
    {
      SettingsStore::Batch batch(store);
      for (int j = 0; j < kBatchPairs; ++j) {
        store.setInt(batchIntKey(j), g);
        store.setString(batchStrKey(j), text(g, j));
      }
      store.setInt("gen", g);
    }
    ack(base + kOpsPerGeneration);
  }
}
