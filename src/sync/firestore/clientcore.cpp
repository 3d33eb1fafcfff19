#include "sync/firestore/clientcore.h"

#include "core/log.h"
#include "core/mainqueue.h"
#include "sync/firestore/connection.h"
#include "sync/firestore/serialworker.h"
#include "sync/firestore/statuserror.h"
#include "sync/firestore/valuecodec.h"

#include <google/protobuf/util/time_util.h>

namespace tivra::sync::firestore {

namespace v1 = google::firestore::v1;

namespace {
constexpr std::chrono::seconds callDeadline(30);

core::Error notConfigured(const Configuration& configuration) {
    return StatusError::make(int(grpc::StatusCode::FAILED_PRECONDITION),
                             QStringLiteral("Cloud sync is not configured: %1").arg(configuration.problem));
}
} // namespace

ClientCore::ClientCore(Configuration configuration) : m_configuration(std::move(configuration)) {
    if (m_configuration.isUsable()) {
        m_connection = std::make_shared<Connection>(m_configuration);
        m_worker = std::make_unique<SerialWorker>();
    }
}

ClientCore::~ClientCore() = default;

void ClientCore::setIdToken(const QString& token) {
    if (m_connection)
        m_connection->setIdToken(token);
}

std::string ClientCore::documentName(const QString& path) const {
    return m_configuration.databaseName().toStdString() + "/documents/" + path.toStdString();
}

void ClientCore::runQuery(const QueryDescription& query, ReadCompletion completion) {
    if (!m_connection) {
        core::performOnMain([completion, error = notConfigured(m_configuration)] { completion({}, error); });
        return;
    }
    m_worker->post([connection = m_connection, query, completion] {
        auto context = connection->newContext(callDeadline);
        v1::RunQueryRequest request;
        request.set_parent(connection->documentsRoot());
        *request.mutable_structured_query() = query.toStructuredQuery();
        auto reader = connection->stub().RunQuery(context.get(), request);
        QList<DocumentSnapshot> documents;
        v1::RunQueryResponse response;
        const std::string root = connection->documentsRoot() + "/";
        while (reader->Read(&response)) {
            if (!response.has_document())
                continue;
            const v1::Document& document = response.document();
            QString path = QString::fromStdString(document.name());
            if (document.name().compare(0, root.size(), root) == 0)
                path = QString::fromStdString(document.name().substr(root.size()));
            documents << DocumentSnapshot(path, ValueCodec::toData(document.fields()),
                                          QString::fromStdString(google::protobuf::util::TimeUtil::ToString(document.update_time())));
        }
        const grpc::Status status = reader->Finish();
        std::optional<core::Error> error;
        if (!status.ok()) {
            error = StatusError::fromStatus(status);
            documents.clear();
        }
        core::performOnMain([completion, documents, error] { completion(documents, error); });
    });
}

void ClientCore::commit(const v1::Write& write, const QString& path, WriteCompletion completion) {
    if (!m_connection) {
        core::Log::line(QStringLiteral("Firestore"), QStringLiteral("Write to %1 not sent: cloud sync is not configured").arg(path));
        core::performOnMain([completion, error = notConfigured(m_configuration)] {
            if (completion)
                completion(error);
        });
        return;
    }
    m_worker->post([connection = m_connection, write, path, completion] {
        auto context = connection->newContext(callDeadline);
        v1::CommitRequest request;
        request.set_database(connection->configuration().databaseName().toStdString());
        *request.add_writes() = write;
        v1::CommitResponse response;
        const grpc::Status status = connection->stub().Commit(context.get(), request, &response);
        std::optional<core::Error> error;
        if (!status.ok()) {
            error = StatusError::fromStatus(status);
            core::Log::line(QStringLiteral("Firestore"), QStringLiteral("Write to %1 failed: %2").arg(path, error->description));
        }
        core::performOnMain([completion, error] {
            if (completion)
                completion(error);
        });
    });
}

std::shared_ptr<ListenStream> ClientCore::listen(const QueryDescription& query, SnapshotHandler handler) {
    if (!m_connection)
        return {};
    auto stream = std::make_shared<ListenStream>(m_connection, query, std::move(handler));
    stream->start();
    return stream;
}

} // namespace tivra::sync::firestore
