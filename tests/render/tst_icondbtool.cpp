// SPDX-License-Identifier: MIT
// The icondb tool run as a program: the database it builds, what info reports, and the input it refuses.
#include "AppFolder.h"
#include "FixtureDb.h"
#include "FixtureNames.h"
#include "TestFiles.h"
#include "ToolRun.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

ToolRun runTool(const QStringList &arguments)
{
    return ToolRun::run(QStringLiteral(ICONDB_TOOL), arguments);
}

// The marker goes into the path's id, so each icon has different bytes and a picture stored under
// the wrong name is noticed.
QByteArray icon(const char *marker)
{
    return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"><path id=\"") + marker + "\" d=\"M0 0h4v4z\"/></svg>";
}

// The test database's model list.
QString models()
{
    return QStringLiteral("# models of the test database\n"
                          "\n"
                          "default\t")
            + FixtureNames::defaultIcon()
            + QStringLiteral("\n"
                             "  AB-12 \t ic_one \n"
                             "ab-13\tic_one\n"
                             "Cd-20\tic_two\n");
}
}

// Unlike a folder shared by the whole run, the one here is made anew for each test function and
// data row, so a test may overwrite the list or the icons without harm to the next.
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
    void buildWarnsOfProblems();
    void checkFolderAgainstModelList();
    void sheetShowsEveryModelInBothStyles();

private:
    QString path(const QString &name) const { return QDir(m_folder->path()).filePath(name); }
    QStringList buildArguments() const;

    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestIcondbTool::init()
{
    // Replacing the pointer deletes the folder of the test before, with all its files. The folder
    // is held by pointer for this, as a QTemporaryDir can't be assigned.
    m_folder.reset(new QTemporaryDir);
    QVERIFY(m_folder->isValid());
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("icons")));
    QVERIFY(TestFiles::writeFile(path(QStringLiteral("icons/") + FixtureNames::defaultIcon() + QStringLiteral(".svg")),
                                 icon("default")));
    QVERIFY(TestFiles::writeFile(path(QStringLiteral("icons/ic_one.svg")), icon("one")));
    QVERIFY(TestFiles::writeFile(path(QStringLiteral("icons/ic_two.svg")), icon("two")));
    // No model names this icon or the broken one after it, so a plain build succeeds and leaves
    // both out. Tests that need a fault append a model that uses one.
    QVERIFY(TestFiles::writeFile(path(QStringLiteral("icons/ic_unused.svg")), icon("unused")));
    QVERIFY(TestFiles::writeFile(path(QStringLiteral("icons/ic_broken.svg")), "<html>no icon</html>"));
    QVERIFY(TestFiles::writeFile(path(QStringLiteral("models.tsv")), models().toUtf8()));
}

QStringList TestIcondbTool::buildArguments() const
{
    // Each option is followed directly by its value, and buildRefusesBadInput() relies on that to
    // exchange one. There is no option for the light style, so the tests also see its default.
    return {QStringLiteral("build"),           path(QStringLiteral("out.db")),
            QStringLiteral("--models"),        path(QStringLiteral("models.tsv")),
            QStringLiteral("--icons"),         path(QStringLiteral("icons")),
            QStringLiteral("--version"),       QStringLiteral("7"),
            QStringLiteral("--style-version"), QStringLiteral("3"),
            QStringLiteral("--dark"),          QStringLiteral("#101010")};
}

void TestIcondbTool::buildWritesDatabase()
{
    const ToolRun run = runTool(buildArguments());
    QCOMPARE(run.exitCode, 0);
    // The broken and the unused icon are left out, and said so.
    QCOMPARE(run.errors,
             QStringLiteral("icondb: warning: 2 icons in %1 no model uses, not stored: ic_broken, ic_unused\n")
                     .arg(path(QStringLiteral("icons"))));

    {
        // The block ends the life of the handle and the query before the connection is removed
        // below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path(QStringLiteral("out.db")));
        QVERIFY(db.open());
        QSqlQuery query(db);
        // The value given with --version is kept in SQLite's user_version and not in a table.
        QVERIFY(query.exec(QStringLiteral("PRAGMA user_version")) && query.next());
        QCOMPARE(query.value(0).toInt(), 7);
        QStringList rows;
        QVERIFY(query.exec(QStringLiteral("SELECT ModelName, IconName FROM %1 ORDER BY ModelName")
                                   .arg(FixtureNames::modelTable())));
        while (query.next())
            rows << query.value(0).toString() + QLatin1Char('=') + query.value(1).toString();
        // Four models share three icons: ab-12 and ab-13 both point to ic_one. The names have come
        // out trimmed and in lower case.
        QCOMPARE(rows,
                 QStringList({"ab-12=ic_one", "ab-13=ic_one", "cd-20=ic_two",
                              QStringLiteral("default=") + FixtureNames::defaultIcon()}));
        QVERIFY(query.exec(QStringLiteral("SELECT IconName, IconImage FROM %1 ORDER BY IconName")
                                   .arg(FixtureNames::imageTable())));
        QStringList icons;
        while (query.next()) {
            icons << query.value(0).toString();
            // The image must be the file's exact bytes, neither redrawn nor reformatted.
            QCOMPARE(query.value(1).toByteArray(),
                     TestFiles::readFile(path("icons/" + query.value(0).toString() + ".svg")));
        }
        QCOMPARE(icons, QStringList({FixtureNames::defaultIcon(), "ic_one", "ic_two"}));
        rows.clear();
        QVERIFY(query.exec(
                QStringLiteral("SELECT Style, Value FROM %1 ORDER BY Style").arg(FixtureNames::styleTable())));
        while (query.next())
            rows << query.value(0).toString() + QLatin1Char('=') + query.value(1).toString();
        // dark and version come from the options. light was not given and still gets a row, with
        // white as its default.
        QCOMPARE(rows, QStringList({"dark=#101010", "light=#ffffff", "version=3"}));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
}

void TestIcondbTool::infoDescribesDatabase()
{
    QCOMPARE(runTool(buildArguments()).exitCode, 0);

    const ToolRun run = runTool({QStringLiteral("info"), path(QStringLiteral("out.db"))});

    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.output,
             QStringLiteral("database version: 7\nstyle version: 3\ndark: #101010 (marks the style; the library draws "
                            "pure black)\n"
                            "light: #ffffff (marks the style; the library draws pure white)\n"
                            "models: 4\nicons: 3\nmodels without an image: none\n"));
}

void TestIcondbTool::infoListsModelsWithoutImage()
{
    // The standard content brings two models and two icons. With the additions below that makes
    // the 4 models and 3 icons expected in the report.
    IconDbContent content = FixtureDb::standard(2, 5);
    content.models.append({QStringLiteral("zz-1"), QStringLiteral("ic_missing")});
    // This model's icon does have a row, and so counts among the 3 icons, yet the model must be
    // listed as without an image, just like the one whose icon has no row.
    content.models.append({QStringLiteral("zz-2"), QStringLiteral("ic_empty")});
    content.icons.append({QStringLiteral("ic_empty"), QByteArray("")});
    // Without the table of styles info must still succeed, and reports style version 0 and
    // "(none)" for both colours.
    content.withStyleTable = false;
    QVERIFY(FixtureDb::write(path(QStringLiteral("fixture.db")), content));

    const ToolRun run = runTool({QStringLiteral("info"), path(QStringLiteral("fixture.db"))});

    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.output,
             QStringLiteral("database version: 2\nstyle version: 0\ndark: (none)\nlight: (none)\n"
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

    QTest::newRow("missing icon file") << models() + "ef-1\tic_three\n" << none << none << "icon \"ic_three\": no file";
    QTest::newRow("icon name that does not resolve") << models() + "ef-1\t../icons/ic_one\n"
                                                     << none << none << "does not resolve";
    QTest::newRow("icon that is no SVG") << models() + "ef-1\tic_broken\n" << none << none << "is not an SVG document";
    QTest::newRow("duplicate model in another case")
            << models() + "CD-20\tic_one\n"
            << none << none << "line 7: model \"cd-20\" already listed on line 6";
    // This replaces the whole list instead of adding to it, as the usual one has a default model.
    QTest::newRow("no default model") << QString("ab-12\tic_one\n") << none << none << "no \"default\" model";
    QTest::newRow("line without a tab") << models() + "ef-1 ic_one\n"
                                        << none << none << "line 7: expected MODEL<TAB>ICON";
    QTest::newRow("line with three fields") << models() + "ef-1\tic_one\textra\n"
                                            << none << none << "line 7: expected MODEL<TAB>ICON";
    QTest::newRow("missing icon folder") << none << "--icons"
                                         << "no-such-folder"
                                         << "does not exist";
    // The model list serves as a path that exists but is a file, which must be told apart from a
    // path that does not exist.
    QTest::newRow("icon folder is a file") << none << "--icons"
                                           << "models.tsv"
                                           << "is not a folder";
    QTest::newRow("missing model list") << none << "--models"
                                        << "no-such.tsv"
                                        << "cannot read the model list";
    // Messages that start with "--" do double duty: buildRefusesBadInput() takes them as the sign
    // of a usage error and then also expects exit code 2 and the pointer to the help.
    QTest::newRow("negative version") << none << "--version"
                                      << "-1"
                                      << "--version needs";
    QTest::newRow("version that is no number") << none << "--style-version"
                                               << "two"
                                               << "--style-version needs";
    // Five digits fit neither the short form with three nor the long one with six.
    QTest::newRow("dark value that is no colour") << none << "--dark"
                                                  << "#10101"
                                                  << "--dark needs #rgb, #rrggbb or an SVG colour name";
    QTest::newRow("dark value that is a word") << none << "--dark"
                                               << "darkish"
                                               << "--dark needs #rgb, #rrggbb or an SVG colour name";
    // Qt reads these as colours; the help allows neither.
    QTest::newRow("light value with alpha") << none << "--dark"
                                            << "#ff000080"
                                            << "--dark needs #rgb, #rrggbb or an SVG colour name, not \"#ff000080\"";
    // Nine digits, three for each channel, is a form that Qt accepts and the tool must not.
    QTest::newRow("dark value of 12 bits a channel") << none << "--dark"
                                                     << "#100100100"
                                                     << "--dark needs #rgb, #rrggbb or an SVG colour name";
    QTest::newRow("dark value transparent") << none << "--dark"
                                            << "transparent"
                                            << "--dark needs #rgb, #rrggbb or an SVG colour name";
    // No installed database is older than version 0, so no feed could ever offer it.
    QTest::newRow("version 0") << none << "--version"
                               << "0"
                               << "--version needs a whole number of 1 or more (version 0 is never offered as newer)";
}

void TestIcondbTool::buildRefusesBadInput()
{
    QFETCH(QString, models);
    QFETCH(QString, option);
    QFETCH(QString, value);
    QFETCH(QString, message);
    if (!models.isEmpty())
        QVERIFY(TestFiles::writeFile(path(QStringLiteral("models.tsv")), models.toUtf8()));
    QStringList arguments = buildArguments();
    if (!option.isEmpty()) {
        const bool isPath = option == QLatin1String("--icons") || option == QLatin1String("--models");
        // The value stands right after its option. For --icons and --models the row gives a bare
        // name, which is put into the test folder: "no-such-folder" becomes a path there, while
        // "-1" for --version is passed as it is.
        arguments[arguments.indexOf(option) + 1] = isPath ? path(value) : value;
    }
    const QString out = path(QStringLiteral("out.db"));
    // A file already stands at the output path, so the test can show that a refused build leaves
    // an earlier database as it was.
    QVERIFY(TestFiles::writeFile(out, "an earlier database"));

    const ToolRun run = runTool(arguments);

    // Bad content and bad options may end with different codes, so this accepts any positive one.
    // The usage errors are held to 2 below.
    QVERIFY(run.exitCode > 0);
    QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
    // A wrong option value is a usage error.
    if (message.startsWith(QLatin1String("--"))) {
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.errors.endsWith(QStringLiteral("Try 'icondb build --help' for more information.\n")),
                 qPrintable(run.errors));
    }
    QCOMPARE(run.output, QString());
    QCOMPARE(TestFiles::readFile(out), QByteArray("an earlier database"));
    // Any further file, such as a half-written database, would show up in this list. The icons
    // folder doesn't, because only files are asked for.
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files),
             QStringList({QStringLiteral("models.tsv"), QStringLiteral("out.db")}));
}

void TestIcondbTool::infoRefusesWhatIsNoDatabase_data()
{
    QTest::addColumn<QByteArray>("content");  // null: no file at all; "sqlite": an SQLite file of other tables
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << QByteArray() << "does not exist";
    QTest::newRow("not a database") << QByteArray("<html>not a database</html>\n") << "not an icon database";
    QTest::newRow("empty file") << QByteArray("") << "not an icon database";
    QTest::newRow("database without icon tables") << QByteArray("sqlite") << "icon tables missing";
}

void TestIcondbTool::infoRefusesWhatIsNoDatabase()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString file = path(QStringLiteral("some.db"));
    if (content == "sqlite") {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        // The query is a temporary that ends with this statement, so it no longer holds the
        // connection when that is removed.
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE Other (x)")));
        db.close();
        // The handle is still in scope here, so it is emptied by assignment. With it left in
        // place, removeDatabase() would warn that the connection is in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    } else if (!content.isNull()) {
        QVERIFY(TestFiles::writeFile(file, content));
    }

    const ToolRun run = runTool({QStringLiteral("info"), file});

    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
    // SQLite by default creates a missing file when it opens one, so this makes sure that asking
    // about a missing database leaves none behind.
    QCOMPARE(QFile::exists(file), !content.isNull());
}

void TestIcondbTool::buildWarnsOfProblems()
{
    // Replaces the good icon with one that has a <rect> beside its path. A model uses ic_one, so
    // the build has to look into it.
    QVERIFY(TestFiles::writeFile(path(QStringLiteral("icons/ic_one.svg")),
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M0 0h4v4z\"/>"
                                 "<rect width=\"2\" height=\"2\"/></svg>"));

    const ToolRun run = runTool(buildArguments());

    QCOMPARE(run.exitCode, 0);
    // The text between the two parts is not fixed here, so each is looked for by itself. The
    // finding is a warning: the exit code stays 0 and the database is written.
    QVERIFY2(run.errors.contains(QStringLiteral("icondb: warning: ic_one: keeps colours: "))
                     && run.errors.contains(QStringLiteral("why: <rect> keeps its own colour")),
             qPrintable(run.errors));
    QVERIFY(QFile::exists(path(QStringLiteral("out.db"))));
}

namespace {

// Pixels of exactly this colour, fully opaque, in the rectangle.
int countPixels(const QImage &image, const QRect &area, QRgb colour)
{
    int count = 0;
    // bottom() and right() of a QRect are the last row and column inside it, hence <=. The
    // rectangle must lie within the image, as pixel() gives no usable value outside it.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixel(x, y) == colour ? 1 : 0;
    }
    // The comparison is exact and includes alpha, so the blended pixels along a smoothed edge
    // don't count.
    return count;
}

}

void TestIcondbTool::checkFolderAgainstModelList()
{
    // The extra model names an icon that has no file, which check reports while build refuses it.
    QVERIFY(TestFiles::writeFile(path(QStringLiteral("models.tsv")), models().toUtf8() + "ef-1\tic_three\n"));
    // Without the broken file the folder holds four icons: the default, ic_one, ic_two and
    // ic_unused. With ef-1 the list has five models, which gives the figures in the last line
    // expected below.
    QVERIFY(QFile::remove(path(QStringLiteral("icons/ic_broken.svg"))));

    const ToolRun run = runTool({QStringLiteral("check"), path(QStringLiteral("icons")), QStringLiteral("--models"),
                                 path(QStringLiteral("models.tsv"))});

    // The findings don't change the exit code, since --strict is not given.
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.output,
             QStringLiteral("ic_unused (no model uses it)\n"
                            "model ef-1: its icon ic_three is missing; the model gets the default picture\n"
                            "4 icons, 5 models: 1 model without its icon; 1 icon no model uses\n"));
}

void TestIcondbTool::sheetShowsEveryModelInBothStyles()
{
    const QString sheetPath = path(QStringLiteral("sheet.png"));
    const QString sampleDb = AppFolder::builtAppDir() + QLatin1Char('/') + FixtureNames::shippedDb();
    QStringList models;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sample"));
        db.setDatabaseName(sampleDb);
        QVERIFY(db.open());
        // The sheet is expected to show the models in this order, so a model's place in the list
        // gives its cell.
        QSqlQuery query(QStringLiteral("SELECT ModelName FROM %1 ORDER BY ModelName").arg(FixtureNames::modelTable()),
                        db);
        while (query.next())
            models << query.value(0).toString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sample"));
    const int index = models.indexOf(QStringLiteral("zn-100"));
    // More than four models make at least two rows, and a number that 4 does not divide leaves the
    // last cell of the last row free. The checks on a later row and on the empty cell depend on
    // both.
    QVERIFY(index >= 0 && models.size() > 4 && models.size() % 4 != 0);

    // One option is given with an equals sign and the other with its value as the next argument,
    // so both spellings are used.
    const ToolRun run = runTool({QStringLiteral("sheet"), sampleDb, sheetPath, QStringLiteral("--size=48"),
                                 QStringLiteral("--columns"), QStringLiteral("4")});

    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    const QImage sheet(sheetPath);
    QVERIFY(!sheet.isNull());
    // Cells: 48 + 2 * 4 padding wide, 16 more for the label; a 20-pixel header above each half.
    const int cellWidth = 56;
    const int cellHeight = 72;
    // Adding 3 rounds up: 9 models in 4 columns give (9 + 3) / 4 = 3 rows. The sheet would then be
    // 224 wide and 2 * (20 + 3 * 72) = 472 high.
    const int rows = (models.size() + 3) / 4;
    QCOMPARE(sheet.size(), QSize(4 * cellWidth, 2 * (20 + rows * cellHeight)));
    const int halfHeight = sheet.height() / 2;
    const QRgb grey = qRgb(0x80, 0x80, 0x80);
    for (int half = 0; half < 2; ++half) {
        // With the 9 models of the example, index 5 is column 1 and row 1. In the lower half,
        // which starts at 236, its cell is at x = 56 and y = 236 + 20 + 72 = 328.
        const QPoint cell((index % 4) * cellWidth, half * halfHeight + 20 + (index / 4) * cellHeight);
        // One pixel in from the corner is still within the 4 pixels of padding, so this sees the
        // cell's background and not the icon.
        QCOMPARE(sheet.pixel(cell + QPoint(1, 1)), grey);
        const QRect iconArea(cell + QPoint(4, 4), QSize(48, 48));
        // The upper half must show white ink and the lower half black, both on the same grey.
        const QRgb ink = half == 0 ? qRgb(0xff, 0xff, 0xff) : qRgb(0, 0, 0);
        // More than 48 pixels of the pure colour, out of 48 * 48 = 2304, show that a shape was
        // drawn and not just a few stray dots. On failure the number of the half is printed.
        QVERIFY2(countPixels(sheet, iconArea, ink) > 48, qPrintable(QString::number(half)));
        // The last row's cells after the last model are left empty.
        const QPoint empty(3 * cellWidth, half * halfHeight + 20 + (rows - 1) * cellHeight);
        // Not one grey pixel may be there: a cell without a model gets no background either.
        // Column 3 is the one to look at because it is free whenever the last row is not full.
        QCOMPARE(countPixels(sheet, QRect(empty, QSize(cellWidth, cellHeight)), grey), 0);
    }
}

// No GUI application is created. Loading the sheet and reading its pixels with QImage works
// without one.
QTEST_GUILESS_MAIN(TestIcondbTool)
#include "tst_icondbtool.moc"
