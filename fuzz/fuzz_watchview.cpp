// The listener's view of its query: the input is a sequence of Listen responses, each a 2-byte
// big-endian length and that many bytes of a ListenResponse message, applied in order, with a
// dropped stream (resumed or reset) whenever a response does not parse.
#include "sync/firestore/watchview.h"

#include "google/firestore/v1/firestore.pb.h"

#include <algorithm>
#include <google/protobuf/stubs/logging.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using tivra::sync::firestore::WatchView;

// Input that is not UTF-8 where the message wants text is refused quietly.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    google::protobuf::SetLogHandler(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WatchView view("projects/demo-fuzz/databases/(default)/documents", 2);
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t length = std::min<size_t>((size_t(data[at]) << 8) | data[at + 1], size - at - 2);
        at += 2;
        google::firestore::v1::ListenResponse response;
        if (response.ParseFromArray(data + at, int(length))) {
            const WatchView::Outcome outcome = view.apply(response);
            if (outcome.snapshot) {
                // Every change of a snapshot is about a document it holds, or held.
                for (const auto& change : outcome.snapshot->documentChanges)
                    if (change.document.path().isNull())
                        std::abort();
            }
            if (outcome.restartWithoutToken)
                view.streamRestarted(true);
        } else {
            view.streamRestarted(length % 2 == 0);
        }
        at += length;
    }
    return 0;
}
