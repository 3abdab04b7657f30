// SPDX-License-Identifier: MIT
// The tools' command lines (exit codes, usage errors, help, no Qt noise), icondb render against the
// library's own pictures, and icondb export against icondb build.
#include "AppFolder.h"
#include "FixtureDb.h"
#include "FixtureNames.h"
#include "IconHostRun.h"
#include "TestFiles.h"
#include "ToolRun.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Where a usage error sends the reader: the command's own help, or the tool's before a command.
QString tryHelp(const QStringList &arguments)
{
    // The first argument counts as a command unless it starts with a dash or is the one unknown
    // command used in the table below. So {"check", "@DB"} leads to 'icondb check --help' and
    // {"--frobnicate"} to 'icondb --help'. A row with another unknown command name has to be
    // excepted here as well.
    const bool command = !arguments.isEmpty() && !arguments.first().startsWith(QLatin1Char('-'))
            && arguments.first() != QLatin1String("frobnicate");
    // The command brings its own trailing blank, so that without a command the text reads 'icondb
    // --help' with a single blank.
    return QStringLiteral("Try 'icondb %1--help' for more information.\n")
            .arg(command ? arguments.first() + QLatin1Char(' ') : QString());
}

// This database lies in the built application folder, outside the test's temporary folder, and is
// shared by the tests. They hand it to the tools as input; a test that wants to change it should
// work on a copy.
QString sampleDb()
{
    return AppFolder::builtAppDir() + QLatin1Char('/') + FixtureNames::shippedDb();
}

// ICONDB_TOOL is a macro that has to expand to a string literal, as QStringLiteral accepts nothing
// else.
ToolRun icondb(const QStringList &arguments)
{
    return ToolRun::run(QStringLiteral(ICONDB_TOOL), arguments, 60000);
}

// Every table of a database file as text lines, and its user version.
QStringList dump(const QString &path)
{
    QStringList lines;
    {
        // The connection has a name of its own, so it does not take the place of Qt's default
        // connection. The handle and the query live in this inner block because both must be gone
        // before removeDatabase() below; otherwise Qt warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("dump"));
        db.setDatabaseName(path);
        // A file that can't be opened gives an empty list. Two such lists compare equal, so a
        // caller that compares dumps must also check that they hold something.
        if (!db.open())
            return lines;
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("PRAGMA user_version")) && query.next())
            lines << QStringLiteral("version=") + query.value(0).toString();
        for (const QString &table :
             {FixtureNames::modelTable(), FixtureNames::imageTable(), FixtureNames::styleTable()}) {
            // Sorting by the first column makes the lines independent of the order in which the
            // rows were inserted, so that two databases filled in different orders still compare
            // equal.
            query.exec(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
            while (query.next())
                lines << table + QLatin1Char(':') + query.value(0).toString() + QLatin1Char('=')
                                + QString::fromLatin1(query.value(1).toByteArray().toHex());
        }
    }
    // This must stay after the block above, when no handle or query refers to the connection any
    // more. It frees the name for the next call.
    QSqlDatabase::removeDatabase(QStringLiteral("dump"));
    return lines;
}

}

// The tests share one temporary folder for the whole run, so each test keeps to file names of its
// own there. The rows of commandLines() share theirs: a second successful export into @NEW, for
// instance, would find the files of the first.
class TestIcondbCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commandLines_data();
    void commandLines();
    void subcommandHelpShowsOnlyItsOwnUsage_data();
    void subcommandHelpShowsOnlyItsOwnUsage();
    void renderDrawsWhatTheLibraryDraws_data();
    void renderDrawsWhatTheLibraryDraws();
    void exportThenBuildGivesTheSameDatabase();
    void exportTellsWhatBuildWouldNotMakeAgain();

private:
    QString path(const QString &name) const { return m_folder.filePath(name); }
    // Replaces @DB (the sample database), @OUT (a file to write), @FOLDER (a folder with one icon that
    // keeps a colour), @NEW (a folder not yet there), @FULL (a folder with a file in it).
    QStringList expanded(const QStringList &arguments) const;

    // Created with the test object and removed with it, so what one test function writes is still
    // there for the next.
    QTemporaryDir m_folder;
};

// Qt Test runs this once before the test functions. If a check in it fails, they are not run, so
// they can rely on the folders made here.
void TestIcondbCommands::initTestCase()
{
    QVERIFY(m_folder.isValid());
    // Qt notes the missing variable at start-up; the tools must not show it.
    qunsetenv("XDG_RUNTIME_DIR");
    QVERIFY(QDir(m_folder.path()).mkdir(QStringLiteral("colours")));
    // The first shape names no fill and the second is filled red. The rows that check @FOLDER
    // expect exactly one icon line, for ring, with the finding "keeps colours".
    QVERIFY(TestFiles::writeFile(
            path(QStringLiteral("colours/ring.svg")),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\">"
            "<path d=\"M2 2h12v12H2z\"/><rect x=\"4\" y=\"4\" width=\"8\" height=\"8\" fill=\"red\"/>"
            "</svg>"));
    QVERIFY(QDir(m_folder.path()).mkdir(QStringLiteral("full")));
    // What the file says doesn't matter. It makes the folder non-empty, which is what the refused
    // export in commandLines_data() needs.
    QVERIFY(TestFiles::writeFile(path(QStringLiteral("full/keep.txt")), "a file of the user's"));
}

QStringList TestIcondbCommands::expanded(const QStringList &arguments) const
{
    QStringList result;
    // The loop takes each argument by value because replace() changes the string in place, and the
    // caller's list is constant.
    for (QString argument : arguments) {
        // A placeholder is replaced wherever it stands in the argument, not just when it is the
        // whole of it. So "@DB.missing" becomes the path of the sample database with ".missing"
        // added, a file that is not there, and the expected messages can use the same
        // placeholders.
        argument.replace(QStringLiteral("@DB"), sampleDb());
        argument.replace(QStringLiteral("@OUT"), path(QStringLiteral("out.png")));
        argument.replace(QStringLiteral("@FOLDER"), path(QStringLiteral("colours")));
        // Neither "new" nor "export" inside it is made by the test, so the export row needs the
        // tool to create both levels.
        argument.replace(QStringLiteral("@NEW"), path(QStringLiteral("new/export")));
        argument.replace(QStringLiteral("@FULL"), path(QStringLiteral("full")));
        result << argument;
    }
    return result;
}

void TestIcondbCommands::commandLines_data()
{
    QTest::addColumn<bool>("iconhost");  // else icondb
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");  // a pattern standard output must match
    // icondb's whole standard error, of a usage error its first line; not checked for iconhost
    QTest::addColumn<QString>("errors");

    // The pattern is used without the multiline option, so ^ and $ stand for the start and end of
    // the whole output and not of each line.
    const QString nothing = QStringLiteral("^$");
    const QString anything = QStringLiteral("");
    QTest::newRow("version") << false << QStringList{"--version"} << 0 << "^icondb \\d+\\.\\d+\\.\\d+\n$" << QString();
    QTest::newRow("help") << false << QStringList{"--help"} << 0 << "^Usage: icondb COMMAND" << QString();
    QTest::newRow("no command") << false << QStringList() << 2 << nothing << "icondb: no command given\n";
    QTest::newRow("unknown command") << false << QStringList{"frobnicate"} << 2 << nothing
                                     << "icondb: unknown command 'frobnicate'\n";
    QTest::newRow("unknown option") << false << QStringList{"--frobnicate"} << 2 << nothing
                                    << "icondb: unknown option '--frobnicate'\n";
    // Rows with exit code 2 are usage errors. Their expected text is the first line alone, because
    // commandLines() adds the line that points to the help.
    QTest::newRow("check without its argument") << false << QStringList{"check"} << 2 << nothing
                                                << "icondb: check needs exactly one database file or icon folder\n";
    QTest::newRow("check with an unknown option") << false << QStringList{"check", "@DB", "--frobnicate"} << 2
                                                  << nothing << "icondb: unknown option '--frobnicate'\n";
    QTest::newRow("check with an option's value missing") << false << QStringList{"check", "@DB", "--format"} << 2
                                                          << nothing << "icondb: missing value after '--format'\n";
    QTest::newRow("info with an unknown option")
            << false << QStringList{"info", "--bogus"} << 2 << nothing << "icondb: unknown option '--bogus'\n";
    QTest::newRow("build without its options")
            << false << QStringList{"build", "@NEW.db"} << 2 << nothing << "icondb: build needs --models\n";
    QTest::newRow("sheet with a size of 0")
            << false << QStringList{"sheet", "@DB", "@OUT", "--size", "0"} << 2 << nothing
            << "icondb: --size needs N or WIDTHxHEIGHT with sides from 1 to 1024, not '0'\n";
    QTest::newRow("export without its folder") << false << QStringList{"export", "@DB"} << 2 << nothing
                                               << "icondb: export needs a database file and a folder\n";
    QTest::newRow("feed with an unknown feed scheme")
            << false << QStringList{"feed", "@DB", "https://127.0.0.1:9/v4.db", "--feed-scheme", "ftp"} << 2 << nothing
            << "icondb: --feed-scheme must be https, http or file, not 'ftp'\n";
    QTest::newRow("feed --online without --check")
            << false << QStringList{"feed", "@DB", "https://127.0.0.1:9/v4.db", "--online"} << 2 << nothing
            << "icondb: --online and --timeout go only with --check\n";
    QTest::newRow("feed --check with a timeout of 0")
            << false << QStringList{"feed", "--check", "@OUT", "@DB", "--online", "--timeout", "0"} << 2 << nothing
            << "icondb: --timeout needs a whole number of seconds from 1 to 3600\n";
    QTest::newRow("check with an unknown format") << false << QStringList{"check", "@DB", "--format=xml"} << 2
                                                  << nothing << "icondb: --format must be text or tsv, not 'xml'\n";
    // The start is left open, as other text comes before the colon, but $ makes sure that no
    // finding follows the summary.
    QTest::newRow("check clean") << false << QStringList{"check", "@DB"} << 0 << ": no findings\n$" << QString();
    QTest::newRow("check clean, strict") << false << QStringList{"check", "@DB", "--strict"} << 0 << anything
                                         << QString();
    // This row and the next check the same folder. The finding is printed both times, and --strict
    // alone turns the exit code from 0 to 1.
    QTest::newRow("check a colour finding")
            << false << QStringList{"check", "@FOLDER"} << 0 << "keeps colours" << QString();
    QTest::newRow("check a colour finding, strict")
            << false << QStringList{"check", "--strict", "@FOLDER"} << 1 << "keeps colours" << QString();
    // The header has six tab-separated columns. In the row for ring the second one, models, is
    // empty because a bare folder lists no models, hence the two tabs in a row. The share must be
    // a fraction below 1 with two decimals at least.
    QTest::newRow("check as tsv") << false << QStringList{"check", "@FOLDER", "--format=tsv"} << 0
                                  << "^icon\tmodels\tfinding\tshare\treason\tfix\nring\t\tkeeps colours\t0\\.\\d\\d\t"
                                  << QString();
    // A missing file ends with 1 and not 2: the command line itself is right, so no pointer to the
    // help is expected after the message.
    QTest::newRow("check a missing file")
            << false << QStringList{"check", "@DB.missing"} << 1 << nothing << "icondb: @DB.missing does not exist\n";
    QTest::newRow("info") << false << QStringList{"info", "@DB"} << 0 << "^database version: 1\n" << QString();
    QTest::newRow("render") << false << QStringList{"render", "@DB", "ZN-100", "64x48", "@OUT"} << 0 << nothing
                            << QString();
    QTest::newRow("render dark") << false << QStringList{"render", "@DB", "ZN-100", "32", "@OUT", "--style=dark"} << 0
                                 << nothing << QString();
    QTest::newRow("render a size of 0")
            << false << QStringList{"render", "@DB", "ZN-100", "0", "@OUT"} << 2 << nothing
            << "icondb: the size must be N or WIDTHxHEIGHT, at most 16777216 pixels, not '0'\n";
    // The limit of 16777216 is 4096 times 4096. 4097x4096 makes 16781312 pixels, one column of
    // 4096 too many, so the row tests just above the limit.
    QTest::newRow("render too large") << false << QStringList{"render", "@DB", "ZN-100", "4097x4096", "@OUT"} << 2
                                      << nothing
                                      << "icondb: the size must be N or WIDTHxHEIGHT, at most 16777216 "
                                         "pixels, not '4097x4096'\n";
    QTest::newRow("render an unknown style")
            << false << QStringList{"render", "@DB", "ZN-100", "64", "@OUT", "--style", "sepia"} << 2 << nothing
            << "icondb: --style must be light or dark\n";
    QTest::newRow("render without its output")
            << false << QStringList{"render", "@DB", "ZN-100", "64"} << 2 << nothing
            << "icondb: render needs a database, a model, a size and an output file\n";
    QTest::newRow("render from a missing file") << false << QStringList{"render", "@DB.missing", "ZN-100", "64", "@OUT"}
                                                << 1 << nothing << "icondb: @DB.missing does not exist\n";
    // The pattern is expanded like an argument, so the output has to start with the real path of
    // the new folder.
    QTest::newRow("export") << false << QStringList{"export", "@DB", "@NEW"} << 0 << "^@NEW: \\d+ models, \\d+ icons\n"
                            << QString();
    QTest::newRow("export into a folder with files") << false << QStringList{"export", "@DB", "@FULL"} << 1 << nothing
                                                     << "icondb: @FULL is not empty; export writes into a new or "
                                                        "empty folder\n";
    // From here on the rows run iconhost. Their last column is fetched but not compared.
    QTest::newRow("iconhost version") << true << QStringList{"--version"} << 0 << "^iconhost \\d+\\.\\d+\\.\\d+\n$"
                                      << QString();
    QTest::newRow("iconhost help") << true << QStringList{"--help"} << 0 << "--strict" << QString();
    QTest::newRow("iconhost unknown option")
            << true << QStringList{"--frobnicate", "ZN-100"} << 2 << nothing << anything;
}

void TestIcondbCommands::commandLines()
{
    QFETCH(bool, iconhost);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, errors);
    const QString program = iconhost ? AppFolder::iconhostPath() : QStringLiteral(ICONDB_TOOL);

    // The program gets the expanded arguments, while tryHelp() below gets the raw ones. That works
    // because it looks at the first argument alone, and no row has a placeholder there.
    const ToolRun run = ToolRun::run(program, expanded(arguments), 60000);

    QCOMPARE(run.exitCode, exitCode);
    const QString outputPattern = expanded({output}).first();
    // match() searches anywhere in the output, so a row that wants the start or the end fixed must
    // say so with ^ or $.
    QVERIFY2(QRegularExpression(outputPattern).match(run.output).hasMatch(), qPrintable(run.output));
    if (iconhost) {
        // After a successful run iconhost must have left standard error empty. After a failed one
        // its text is left open.
        if (exitCode == 0)
            QCOMPARE(run.errors, QString());
        return;
    }
    // icondb: a usage error is its message and where to read the usage; nothing else reaches stderr.
    const QString message = expanded({errors}).first();
    // For {"check"} this expects the message and then "Try 'icondb check --help' for more
    // information." With exit code 1 the message must be the whole text, and with 0 the row's
    // column is empty, so a stray warning fails the row.
    QCOMPARE(run.errors, exitCode == 2 ? message + tryHelp(arguments) : message);
}

void TestIcondbCommands::subcommandHelpShowsOnlyItsOwnUsage_data()
{
    QTest::addColumn<QString>("command");
    for (const char *command : {"build", "info", "check", "sheet", "render", "export"})
        QTest::newRow(command) << QString::fromLatin1(command);
}

void TestIcondbCommands::subcommandHelpShowsOnlyItsOwnUsage()
{
    QFETCH(QString, command);

    const ToolRun run = icondb({command, QStringLiteral("--help")});

    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.errors, QString());
    QVERIFY2(run.output.startsWith(QStringLiteral("Usage: icondb %1 ").arg(command)), qPrintable(run.output));
    // A help text that also printed the general usage would hold the word twice.
    QCOMPARE(run.output.count(QStringLiteral("Usage:")), 1);
    QVERIFY2(!run.output.contains(QStringLiteral("--help-all")), qPrintable(run.output));
    // The line break before and the blank after tie the match to an option at the start of its own
    // line, indented by two blanks, so a mention of the option in running text doesn't count.
    QVERIFY2(run.output.contains(QStringLiteral("\n  -h, --help ")), qPrintable(run.output));
    for (const char *other : {"build OUT.db", "info DB", "check DB", "sheet DB", "render DB", "export DB"}) {
        // The command's own usage is left out of the search: for "info" the entry "info DB" is
        // skipped and the other five must not appear. The searched text is also the failure
        // message.
        if (!QString::fromLatin1(other).startsWith(command))
            QVERIFY2(!run.output.contains(QLatin1String(other)), other);
    }
}

void TestIcondbCommands::renderDrawsWhatTheLibraryDraws_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("size");
    QTest::newRow("light") << "ZN-100"
                           << "light"
                           << "64x48";
    QTest::newRow("dark, another letter case") << "zn-410"
                                               << "dark"
                                               << "128x96";
    // No error is expected for an unknown model: both programs must succeed and draw the same
    // picture.
    QTest::newRow("unknown model, the default icon") << "ZX-9999"
                                                     << "dark"
                                                     << "48x48";
}

void TestIcondbCommands::renderDrawsWhatTheLibraryDraws()
{
    QFETCH(QString, model);
    QFETCH(QString, style);
    QFETCH(QString, size);
    AppFolder folder;
    QVERIFY(folder.isValid());
    // iconhost looks for its database in an application folder, so it gets a copy of the very file
    // that icondb reads directly. With different databases the comparison below would mean
    // nothing.
    QVERIFY(QFile::copy(sampleDb(), folder.shippedDbPath()));
    const QString rendered = path(QStringLiteral("rendered.png"));
    // The rows share this file name. Without the removal, a run that wrote nothing could be judged
    // by the picture of the row before.
    QFile::remove(rendered);

    const ToolRun render =
            icondb({QStringLiteral("render"), sampleDb(), model, size, rendered, QStringLiteral("--style"), style});
    // The feed address is on the local machine, so the run depends on no outside server.
    const IconHostRun host = IconHostRun::run(folder,
                                              {QStringLiteral("--style"), style, QStringLiteral("--size"), size,
                                               QStringLiteral("--feed"),
                                               QStringLiteral("http://127.0.0.1:1/SoftwareReleaseS.xml"), model});

    QVERIFY2(render.exitCode == 0, qPrintable(render.errors));
    // One model was asked for, so there must be exactly one answer. If not, the last 2000
    // characters of the log are shown, where the cause is most likely to be found.
    QVERIFY2(host.exitCode == 0 && host.answers.size() == 1, qPrintable(host.errorOutput.right(2000)));
    const QByteArray library = TestFiles::readFile(host.answers.first().second);
    // Two empty byte arrays would compare equal, so the library's picture must hold something
    // before it serves as the measure.
    QVERIFY(!library.isEmpty());
    // The files are compared byte by byte, so the PNG encoding must agree too, not just the
    // pixels.
    QCOMPARE(TestFiles::readFile(rendered), library);
}

void TestIcondbCommands::exportThenBuildGivesTheSameDatabase()
{
    IconDbContent content = FixtureDb::standard(7, 3);
    // This model names an icon that the standard content brings along, while the next one gets an
    // icon added here. The round trip so covers both shared and single use.
    content.models.append({QStringLiteral("zn-200"), QStringLiteral("ic_ab12")});
    content.models.append({QStringLiteral("zz-1"), QStringLiteral("ic_two")});
    // The non-ASCII letter and the line break at the end would show whether the icon's bytes are
    // re-encoded or trimmed on their way through the files.
    content.icons.append({QStringLiteral("ic_two"), FixtureDb::svgIcon(QStringLiteral("two")) + "\n<!-- ü -->\n"});
    content.styles = {{QStringLiteral("version"), 3},
                      {QStringLiteral("dark"), QStringLiteral("#101010")},
                      {QStringLiteral("light"), QStringLiteral("#fafafa")}};
    const QString original = path(QStringLiteral("original.db"));
    QVERIFY(FixtureDb::write(original, content));
    const QString folder = path(QStringLiteral("round"));

    const ToolRun exported = icondb({QStringLiteral("export"), original, folder});

    QVERIFY2(exported.exitCode == 0, qPrintable(exported.errors));
    QCOMPARE(exported.errors, QString());
    // The printed build command makes the database again.
    const QString command = exported.output.split(QLatin1Char('\n')).value(1);
    QVERIFY2(command.startsWith(QStringLiteral("icondb build OUT.db ")), qPrintable(exported.output));
    // splitCommand() undoes the quoting of paths, and mid(1) drops the program name. What is left
    // starts with "build" and "OUT.db", so index 1 is the output file to replace.
    QStringList arguments = QProcess::splitCommand(command).mid(1);
    const QString rebuilt = path(QStringLiteral("rebuilt.db"));
    arguments[1] = rebuilt;
    const ToolRun built = icondb(arguments);
    QVERIFY2(built.exitCode == 0, qPrintable(built.errors));
    QCOMPARE(dump(rebuilt), dump(original));
    // One line for the version, four models, three icons and three styles make 11. The count also
    // rules out that the dumps above were equal because neither file could be read.
    QCOMPARE(dump(original).size(), 1 + 4 + 3 + 3);
}

void TestIcondbCommands::exportTellsWhatBuildWouldNotMakeAgain()
{
    IconDbContent content = FixtureDb::standard(2, 5);
    // The content gets one gap of each kind: a model whose icon has no row, and an icon that no
    // model names. A build from the exported files could reproduce neither.
    content.models.append({QStringLiteral("zz-1"), QStringLiteral("ic_missing")});
    content.icons.append({QStringLiteral("ic_unused"), FixtureDb::svgIcon(QStringLiteral("unused"))});
    QVERIFY(FixtureDb::write(path(QStringLiteral("gaps.db")), content));
    const QString folder = path(QStringLiteral("gaps"));

    const ToolRun run = icondb({QStringLiteral("export"), path(QStringLiteral("gaps.db")), folder});

    // Exit code 1 here reports an incomplete round trip, not an export that stopped: the checks
    // below find the files written.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(QStringLiteral("model zz-1: its icon ic_missing is missing")), qPrintable(run.errors));
    QVERIFY2(run.errors.contains(QStringLiteral("icon ic_unused: no model uses it")), qPrintable(run.errors));
    // Everything the database holds is written all the same.
    QCOMPARE(TestFiles::readFile(QDir(folder).filePath(QStringLiteral("ic_unused.svg"))),
             FixtureDb::svgIcon(QStringLiteral("unused")));
    // The model's line is kept in the list although its icon does not exist.
    QVERIFY(TestFiles::readFile(QDir(folder).filePath(QStringLiteral("models.tsv"))).contains("zz-1\tic_missing\n"));
}

// The main function made here creates no GUI application. The pictures are drawn by the programs
// the tests start, so this one needs none.
QTEST_GUILESS_MAIN(TestIcondbCommands)
#include "tst_icondbcommands.moc"
