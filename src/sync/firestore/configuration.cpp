/*
 * Builds the cloud configuration in layers, each overriding the one before: the built-in resource,
 * the profile's file, then environment variables. Problems do not stop the loading; one
 * description is kept in `problem` for the caller to act on. The result also supplies the database
 * name and the server address.
 */
#include "sync/firestore/configuration.h"

#include "core/profile.h"
#include "sync/firestore/emulatorhost.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace tivra::sync::firestore {

namespace {

const QString projectIdKey = QStringLiteral("projectId");
const QString apiKeyKey = QStringLiteral("apiKey");

/// Reads a configuration file into `configuration`; keys it lacks keep their value. Returns a
/// description of what is wrong with the file, empty when it is absent or fine.
QString merge(const QString& path, Configuration& configuration) {
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return QStringLiteral("%1 is not a JSON object").arg(path);
    const QJsonObject object = document.object();
    // A key that is absent keeps the earlier layer's value, while one present as "" replaces it
    // with an empty string. If the second key is not a string, the first has already been applied.
    for (const QString& key : {projectIdKey, apiKeyKey}) {
        const QJsonValue value = object.value(key);
        if (value.isUndefined())
            continue;
        if (!value.isString())
            return QStringLiteral("%1: \"%2\" is not a string").arg(path, key);
        (key == projectIdKey ? configuration.projectId : configuration.apiKey) = value.toString().trimmed();
    }
    return {};
}

} // namespace

Configuration Configuration::load() {
    Configuration configuration;
    QString problem = merge(QStringLiteral(":/firestore/cloud.json"), configuration);
    const QString profileProblem = merge(profileFile(), configuration);
    // The profile's problem replaces the built-in one, but a good profile file does not clear a
    // problem found in the built-in file.
    if (!profileProblem.isEmpty())
        problem = profileProblem;

    const QString project = QString::fromLocal8Bit(qgetenv("GCLOUD_PROJECT")).trimmed();
    if (!project.isEmpty())
        configuration.projectId = project;
    // Set from the environment alone; the files cannot select an emulator.
    configuration.emulatorHost = QString::fromLocal8Bit(qgetenv("FIRESTORE_EMULATOR_HOST")).trimmed();

    // Each check runs only while no problem is known, so the first one found is reported. An
    // emulator needs a project id but no API key.
    if (problem.isEmpty() && configuration.usesEmulator())
        problem = EmulatorHost::problem("FIRESTORE_EMULATOR_HOST", configuration.emulatorHost);
    if (problem.isEmpty() && configuration.projectId.isEmpty())
        problem = QStringLiteral("no project id is configured");
    if (problem.isEmpty() && !configuration.usesEmulator() && configuration.apiKey.isEmpty())
        problem = QStringLiteral("no API key is configured");
    configuration.problem = problem;
    return configuration;
}

QString Configuration::profileFile() {
    return core::Profile::dataFile(QStringLiteral("cloud.json"));
}

QString Configuration::databaseName() const {
    // "(default)", parentheses included, is the literal name of a project's default Firestore
    // database.
    return QStringLiteral("projects/%1/databases/(default)").arg(projectId);
}

QString Configuration::target() const {
    return usesEmulator() ? emulatorHost : QStringLiteral("firestore.googleapis.com:443");
}

} // namespace tivra::sync::firestore
