/*
 * Gives the owner of a listener one handle for ending it, covering its stream and, when there is
 * one, the view attached to it.
 */
#include "sync/firestore/listenerregistration.h"

#include "sync/firestore/listenstream.h"
#include "sync/firestore/livequery.h"

namespace tivra::sync::firestore {

ListenerRegistration::ListenerRegistration(std::shared_ptr<ListenStream> stream)
    : m_stream(std::move(stream)) {}

ListenerRegistration::ListenerRegistration(std::shared_ptr<ListenStream> stream,
                                           std::shared_ptr<LiveQuery> view)
    : m_stream(std::move(stream)), m_view(std::move(view)) {}

// The view stops before the stream that feeds it. Both pointers are then cleared, so a second call
// does nothing.
void ListenerRegistration::remove() {
    if (m_view)
        m_view->stop();
    if (m_stream)
        m_stream->stop();
    m_stream.reset();
    m_view.reset();
}

void ListenerRegistration::dropStreamForTesting() {
    if (m_stream)
        m_stream->dropStreamForTesting();
}

} // namespace tivra::sync::firestore
