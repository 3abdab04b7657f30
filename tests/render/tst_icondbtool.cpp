// The icondb tool run as a program: the database it builds, what info reports, and the input it refuses.
#include "FixtureDb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct ToolRun
{
    int exitCode = -1;
    QString output;
    QString errors;
};

ToolRun runTool(const QStringList &arguments)
{
    QProcess tool;
    // Text mode: Windows line ends arrive as "\n".
    tool.start(QStringLiteral(ICONDB_TOOL), arguments, QIODevice::ReadOnly | QIODevice::Text);
    ToolRun run;
    if (!tool.waitForFinished(20000)) {
        tool.kill();
        tool.waitForFinished();
        return run;
    }
    run.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    run.output = QString::fromUtf8(tool.readAllStandardOutput());
    run.errors = QString::fromUtf8(tool.readAllStandardError());
    return run;
}

QByteArray icon(const char *marker)
{
    return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"><path id=\"") + marker + "\" d=\"M0 0h4v4z\"/></svg>";
}

const char *const kModels = "# models of the test database\n"
                            "\n"
                            "default\tic_nas_0b_t1\n"
                            "  AB-12 \t ic_one \n"
                            "ab-13\tic_one\n"
                            "Cd-20\tic_two\n";

}

class TestIcondbTool : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void buildWritesDatabase();
    void infoDescribesDatabase();
    void infoListsModelsWithoutImage();
    void buildRefusesBadInput_data();
    void buildRefusesBadInput();
    void infoRefusesWhatIsNoDatabase_data();
    void infoRefusesWhatIsNoDatabase();

private:
    QString path(const QString &name) const { return QDir(m_folder->path()).filePath(name); }
    QStringList buildArguments() const;

    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestIcondbTool::init()
{
    m_folder.reset(new QTemporaryDir);
    QVERIFY(m_folder->isValid());
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("icons")));
    QVERIFY(FixtureDb::writeFile(path(QStringLiteral("icons/ic_nas_0b_t1.svg")), icon("default")));
    QVERIFY(FixtureDb::writeFile(path(QStringLiteral("icons/ic_one.svg")), icon("one")));
    QVERIFY(FixtureDb::writeFile(path(QStringLiteral("icons/ic_two.svg")), icon("two")));
    QVERIFY(FixtureDb::writeFile(path(QStringLiteral("icons/ic_unused.svg")), icon("unused")));
    QVERIFY(FixtureDb::writeFile(path(QStringLiteral("icons/ic_broken.svg")), "<html>no icon</html>"));
    QVERIFY(FixtureDb::writeFile(path(QStringLiteral("models.tsv")), kModels));
}

QStringList TestIcondbTool::buildArguments() const
{
    return {QStringLiteral("build"), path(QStringLiteral("out.db")), QStringLiteral("--models"),
            path(QStringLiteral("models.tsv")), QStringLiteral("--icons"), path(QStringLiteral("icons")),
            QStringLiteral("--version"), QStringLiteral("7"), QStringLiteral("--style-version"), QStringLiteral("3"),
            QStringLiteral("--dark"), QStringLiteral("#101010")};
}

void TestIcondbTool::buildWritesDatabase()
{
    const ToolRun run = runTool(buildArguments());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.errors, QString());

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path(QStringLiteral("out.db")));
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("PRAGMA user_version")) && query.next());
        QCOMPARE(query.value(0).toInt(), 7);
        QStringList rows;
        QVERIFY(query.exec(QStringLiteral("SELECT ModelName, IconName FROM ModelIconTable ORDER BY ModelName")));
        while (query.next())
            rows << query.value(0).toString() + QLatin1Char('=') + query.value(1).toString();
        QCOMPARE(rows, QStringList({"ab-12=ic_one", "ab-13=ic_one", "cd-20=ic_two", "default=ic_nas_0b_t1"}));
        QVERIFY(query.exec(QStringLiteral("SELECT IconName, IconImage FROM IconImageTable ORDER BY IconName")));
        QStringList icons;
        while (query.next()) {
            icons << query.value(0).toString();
            QCOMPARE(query.value(1).toByteArray(), FixtureDb::readFile(path("icons/" + query.value(0).toString() + ".svg")));
        }
        QCOMPARE(icons, QStringList({"ic_nas_0b_t1", "ic_one", "ic_two"}));
        rows.clear();
        QVERIFY(query.exec(QStringLiteral("SELECT Style, Value FROM IconStyleTable ORDER BY Style")));
        while (query.next())
            rows << query.value(0).toString() + QLatin1Char('=') + query.value(1).toString();
        QCOMPARE(rows, QStringList({"dark=#101010", "light=#ffffff", "version=3"}));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
}

void TestIcondbTool::infoDescribesDatabase()
{
    QCOMPARE(runTool(buildArguments()).exitCode, 0);

    const ToolRun run = runTool({QStringLiteral("info"), path(QStringLiteral("out.db"))});

    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.output, QStringLiteral("database version: 7\nstyle version: 3\ndark: #101010\nlight: #ffffff\n"
                                        "models: 4\nicons: 3\nmodels without an image: none\n"));
}

void TestIcondbTool::infoListsModelsWithoutImage()
{
    IconDbContent content = FixtureDb::standard(2, 5);
    content.models.append({QStringLiteral("zz-1"), QStringLiteral("ic_missing")});
    content.models.append({QStringLiteral("zz-2"), QStringLiteral("ic_empty")});
    content.icons.append({QStringLiteral("ic_empty"), QByteArray("")});
    content.withStyleTable = false;
    QVERIFY(FixtureDb::write(path(QStringLiteral("fixture.db")), content));

    const ToolRun run = runTool({QStringLiteral("info"), path(QStringLiteral("fixture.db"))});

    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.output, QStringLiteral("database version: 2\nstyle version: 0\ndark: (none)\nlight: (none)\n"
                                        "models: 4\nicons: 3\nmodels without an image: 2\n"
                                        "  zz-1\tic_missing\n  zz-2\tic_empty\n"));
}

void TestIcondbTool::buildRefusesBadInput_data()
{
    QTest::addColumn<QString>("models");  // content of models.tsv; empty: as set up
    QTest::addColumn<QString>("option");  // a build option to give another value, if any
    QTest::addColumn<QString>("value");   // for --icons and --models a name in the test folder
    QTest::addColumn<QString>("message");
    const QString none;

    QTest::newRow("missing icon file") << QString(kModels) + "ef-1\tic_three\n" << none << none
                                       << "icon \"ic_three\": no file";
    QTest::newRow("icon name that does not resolve") << QString(kModels) + "ef-1\t../icons/ic_one\n" << none << none
                                                     << "does not resolve";
    QTest::newRow("icon that is no SVG") << QString(kModels) + "ef-1\tic_broken\n" << none << none
                                         << "is not an SVG document";
    QTest::newRow("duplicate model in another case") << QString(kModels) + "CD-20\tic_one\n" << none << none
                                                     << "line 7: model \"cd-20\" already listed on line 6";
    QTest::newRow("no default model") << QString("ab-12\tic_one\n") << none << none << "no \"default\" model";
    QTest::newRow("line without a tab") << QString(kModels) + "ef-1 ic_one\n" << none << none
                                        << "line 7: expected MODEL<TAB>ICON";
    QTest::newRow("line with three fields") << QString(kModels) + "ef-1\tic_one\textra\n" << none << none
                                            << "line 7: expected MODEL<TAB>ICON";
    QTest::newRow("missing icon folder") << none << "--icons" << "no-such-folder" << "does not exist";
    QTest::newRow("icon folder is a file") << none << "--icons" << "models.tsv" << "is not a folder";
    QTest::newRow("missing model list") << none << "--models" << "no-such.tsv" << "cannot read the model list";
    QTest::newRow("negative version") << none << "--version" << "-1" << "--version needs";
    QTest::newRow("version that is no number") << none << "--style-version" << "two" << "--style-version needs";
}

void TestIcondbTool::buildRefusesBadInput()
{
    QFETCH(QString, models);
    QFETCH(QString, option);
    QFETCH(QString, value);
    QFETCH(QString, message);
    if (!models.isEmpty())
        QVERIFY(FixtureDb::writeFile(path(QStringLiteral("models.tsv")), models.toUtf8()));
    QStringList arguments = buildArguments();
    if (!option.isEmpty()) {
        const bool isPath = option == QLatin1String("--icons") || option == QLatin1String("--models");
        arguments[arguments.indexOf(option) + 1] = isPath ? path(value) : value;
    }
    const QString out = path(QStringLiteral("out.db"));
    QVERIFY(FixtureDb::writeFile(out, "an earlier database"));

    const ToolRun run = runTool(arguments);

    QVERIFY(run.exitCode > 0);
    QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
    QCOMPARE(run.output, QString());
    QCOMPARE(FixtureDb::readFile(out), QByteArray("an earlier database"));
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files),
             QStringList({QStringLiteral("models.tsv"), QStringLiteral("out.db")}));
}

void TestIcondbTool::infoRefusesWhatIsNoDatabase_data()
{
    QTest::addColumn<QByteArray>("content");  // empty: no file at all
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << QByteArray() << "does not exist";
    QTest::newRow("not a database") << QByteArray("<html>not a database</html>\n") << "not an icon database";
}

void TestIcondbTool::infoRefusesWhatIsNoDatabase()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString file = path(QStringLiteral("some.db"));
    if (!content.isEmpty())
        QVERIFY(FixtureDb::writeFile(file, content));

    const ToolRun run = runTool({QStringLiteral("info"), file});

    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
    QCOMPARE(QFile::exists(file), !content.isEmpty());
}

QTEST_GUILESS_MAIN(TestIcondbTool)
#include "tst_icondbtool.moc"
