// SPDX-License-Identifier: MIT
#pragma once

#include "IconDbType.h"
#include "IconRecord.h"
#include "IconStyle.h"
#include "InstancePictureFolder.h"
#include "OnlineDbHandOver.h"
#include "PictureJob.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>
#include <mutex>

class QDomElement;
class QThread;
struct PictureKey;
class UpdateIconDb;

// One library instance: the open icon database, the rendering of icons into the cache folder and
// the hand-over of databases that the background update worker downloads.
class TalCServerIconDB : public QObject
{
    Q_OBJECT

public:
    // A request that starts a download itself waits at most this long for it; the render mutex
    // is held meanwhile.
    static constexpr int kRequestDownloadLimitMs = 30000;

    TalCServerIconDB(const QString &appDir, const QString &downloadDir, IconStyle iconStyle, const QString &updateUrl,
                     int updateHostType);
    ~TalCServerIconDB() override;

    // Makes sure a PNG for the model exists; true: iconDir/fileName is the answer, false: the caller
    // hands out the default picture of that size in iconDir. Runs under the process-wide render mutex.
    bool getIconPngPath(QString model, int width, int height, QString iconDir, QString fileName);
    // getIconPngPath in two steps: the database work and the update step, under the render mutex,
    // then the drawing, which PictureJob::run() does after the mutex is released. lookedFor: the
    // caller has just found no picture at iconDir/fileName, so it is not looked for again (a lookup
    // of a name that is not there costs a scan of the folder under Wine).
    PictureJob planIconPng(const QString &model, int width, int height, const QString &iconDir, const QString &fileName,
                           bool lookedFor);
    // The default picture of that size in iconDir, without the update step: the answer to a request
    // that names no model, which no database knows. Runs under the render mutex.
    PictureJob planDefaultPng(int width, int height, const QString &iconDir);

    // Answers from a folder of cacheFolder for the style and the database in use, from now on and
    // whenever the instance takes another database into use.
    void useCacheFolder(const QString &cacheFolder);
    // The folder iconDir is for this instance's requests; read without a lock.
    const PictureFolder &pictureFolder() const { return m_pictureFolder.current(); }

signals:
    void downloadNewDbFinished();

private slots:
    void deleteUpdatIconDb();
    void downloadDbFinished();

private:
    friend class TalCServerIconDBProbe;

    void registerConnection();
    void openDb(const QString &path);
    int queryDbVersion();
    int queryStyleVersion();
    QString queryStyleColor();
    QString styleColourRow(bool *executed);
    IconRecord queryIcon(const QString &model);
    IconRecord queryDefaultIcon();
    QString queryIconName(const QString &modelName, bool *executed);
    QByteArray queryIconImage(const QString &iconName, bool *executed, bool *found);
    QSqlQuery *preparedQuery(std::unique_ptr<QSqlQuery> &query, const QString &sql);

    void logPaths() const;
    void warnIfUnreadable(const QString &path);
    void readLocalDbVersions();
    void readOnlineDbVersions();
    bool readOnlineDbVersionsAndDropStale();
    void readVersions(int *version, int *styleVersion, const char *versionLabel, const char *styleVersionLabel);
    bool deleteStaleOnlineDb();
    IconDbVersions localVersions() const;
    IconDbVersions onlineVersions() const;
    // The newer of the shipped and the downloaded database (while one is in play).
    IconDbVersions inUseVersions() const;
    IconDbType chooseDbType() const;
    void chooseDb(IconDbType type);

    // One string-based connection between the worker, its thread and this instance.
    struct Wiring
    {
        QObject *sender;
        const char *signal;
        QObject *receiver;
        const char *slot;
        Qt::ConnectionType type = Qt::AutoConnection;
    };
    QVector<Wiring> workerWiring() const;

    // Takes m_workerLock unless another thread or a request on this one holds it.
    bool tryLockWorker();
    void checkNewDbUpdate();
    void startWorker();
    void connectWorker();
    void disconnectWorker();
    void checkDefaultIconUpdate();
    void recheckIfDue();
    void requestNewerDb();
    void replaceOnlineDb();
    void deleteWorker();
    void deletePendingWorker();
    void releaseConnection();

    PictureJob defaultPictureJob(const QByteArray &image, int width, int height, const QString &iconDir) const;
    IconStyle drawnStyle() const;
    PictureKey pictureKey();
    void publishPictureFolder();

    static void setAttributeRecursive(QDomElement &element, QString tag, QString attribute, QString value);

    IconStyle m_iconStyle;
    QSqlDatabase m_db;
    QSqlQuery *m_query = nullptr;
    std::unique_ptr<QSqlQuery> m_iconNameQuery;
    std::unique_ptr<QSqlQuery> m_iconImageQuery;
    QString m_localDbPath;
    QString m_updateUrl;
    int m_updateHostType;
    OnlineDbHandOver m_handOver;
    bool m_onlineDbExists = false;
    bool m_localDbExists = false;
    bool m_downloadRequested = false;
    bool m_defaultIconPending = false;
    int m_localDbVersion = 0;
    int m_localDbStyleVersion = 0;
    int m_localOnlineDbVersion = 0;
    int m_localOnlineDbStyleVersion = 0;
    int m_onlineDbVersion = 0;
    int m_onlineDbStyleVersion = 0;
    UpdateIconDb *m_updateIconDb = nullptr;
    QThread *m_updateThread = nullptr;
    QMutex m_mutex;
    QString m_styleColor;
    QString m_cacheFolder;
    InstancePictureFolder m_pictureFolder;
    // How long a request may wait for a download it started itself; tests shorten it.
    int m_requestDownloadLimitMs = kRequestDownloadLimitMs;
    // When the last feed check started, and how long until the next may.
    QElapsedTimer m_lastCheck;
    const int m_recheckMs;
    // Serialises every use of the worker from request threads with its destruction on the
    // instance's thread; never held by the worker thread. A standard mutex, whose ordering
    // ThreadSanitizer sees.
    std::mutex m_workerLock;
    // The finished thread asked for the worker's destruction while a request was using the worker
    // (a request's download runs an event loop, possibly on the instance's own thread).
    std::atomic<bool> m_workerDeletePending{false};
};
