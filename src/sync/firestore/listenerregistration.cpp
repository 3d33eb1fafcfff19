#include "sync/firestore/listenerregistration.h"

#include "sync/firestore/listenstream.h"

namespace tivra::sync::firestore {

ListenerRegistration::ListenerRegistration(std::shared_ptr<ListenStream> stream) : m_stream(std::move(stream)) {}

void ListenerRegistration::remove() {
    if (m_stream)
        m_stream->stop();
    m_stream.reset();
}

void ListenerRegistration::dropStreamForTesting() {
    if (m_stream)
        m_stream->dropStreamForTesting();
}

} // namespace tivra::sync::firestore
