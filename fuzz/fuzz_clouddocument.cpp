// A cloud document into a record: the input is a Firestore Document message (any fields, any
// value kinds), read as the listener reads one, opened as the cloud stores open one, and built
// into a folder and a note both with the fields as delivered (as if they had opened).
#include "sync/cloudrecordstore.h"
#include "sync/firestore/valuecodec.h"
#include "sync/folderfsmanager.h"
#include "sync/notesfsmanager.h"

#include "google/firestore/v1/document.pb.h"

#include <google/protobuf/stubs/logging.h>

#include <cstddef>
#include <cstdint>

using namespace tivra::sync;

// Input that is not UTF-8 where the message wants text is refused quietly.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    google::protobuf::SetLogHandler(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    google::firestore::v1::Document wire;
    if (!wire.ParseFromArray(data, int(size)))
        return 0;
    const firestore::DocumentSnapshot document(QStringLiteral("NotesCollection/fuzz"),
                                               firestore::ValueCodec::toData(wire.fields()), QString());
    const QString uid = QStringLiteral("fuzz-user");
    CloudRecordStore::open(document, {QStringLiteral("title"), QStringLiteral("content")}, uid);
    CloudRecordStore::open(document, {QStringLiteral("name")}, uid, true);
    CloudRecordStore::digest(document.data());
    FolderFSManager::folderFrom(document.data());
    firestore::DocumentData noteFields = document.data();
    NotesFSManager::readyFields(noteFields);
    NotesFSManager::noteFrom(noteFields);
    // The write path: the data as a write sends it.
    google::protobuf::Map<std::string, google::firestore::v1::Value> fields;
    firestore::ValueCodec::fill(document.data(), &fields);
    return 0;
}
