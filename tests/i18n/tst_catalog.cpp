/*
 * Tests the choice, search and loading of translation catalogs, using the disposition texts of MDN
 * as the visible result. The language and path functions are called directly, but loading depends
 * on the environment at application start, so loading() starts this same program again as a child
 * process with prepared variables and catalog files. The child records translator counts, texts
 * and log messages at several points and prints them as JSON, which the parent compares with its
 * row. main() decides between the two roles before an application object exists.
 */
#include "catalogloader_p.h"
#include "mdn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTranslator>

#include <cstdio>

using namespace Quelm;

namespace {

// loading() passes this argument and main() compares its first argument with it, which is what
// turns the program into the child.
const char childArgument[] = "--catalog-child";

// The order must follow the disposition types from Displayed to Failed, since descriptions() walks
// them in that order and the lists are compared by position.
const char *const englishTexts[] = {
    "The message sent on ${date} to ${to} with subject \"${subject}\" has been displayed. This "
    "is no guarantee that the message has been read or understood.",
    "The message sent on ${date} to ${to} with subject \"${subject}\" has been deleted unseen. "
    "This is no guarantee that the message will not be \"undeleted\" and nonetheless read later "
    "on.",
    "The message sent on ${date} to ${to} with subject \"${subject}\" has been dispatched. This "
    "is no guarantee that the message will not be read later on.",
    "The message sent on ${date} to ${to} with subject \"${subject}\" has been processed by some "
    "automatic means.",
    "The message sent on ${date} to ${to} with subject \"${subject}\" has been acted upon. The "
    "sender does not wish to disclose more details to you than that.",
    "Generation of a Message Disposition Notification for the message sent on ${date} to ${to} "
    "with subject \"${subject}\" failed. Reason is given in the Failure: header field below.",
};

// Same order as the English table. The wording has to equal the German catalog exactly,
// placeholders included.
const char *const germanTexts[] = {
    "Die am ${date} an ${to} gesendete Nachricht mit dem Betreff „${subject}“ wurde angezeigt. "
    "Dies ist keine Garantie dafür, dass die Nachricht gelesen oder verstanden wurde.",
    "Die am ${date} an ${to} gesendete Nachricht mit dem Betreff „${subject}“ wurde ungelesen "
    "gelöscht. Dies ist keine Garantie dafür, dass die Nachricht nicht „wiederhergestellt“ und "
    "trotzdem später gelesen wird.",
    "Die am ${date} an ${to} gesendete Nachricht mit dem Betreff „${subject}“ wurde "
    "weitergeleitet. Dies ist keine Garantie dafür, dass die Nachricht nicht später gelesen "
    "wird.",
    "Die am ${date} an ${to} gesendete Nachricht mit dem Betreff „${subject}“ wurde automatisch "
    "verarbeitet.",
    "Die am ${date} an ${to} gesendete Nachricht mit dem Betreff „${subject}“ wurde bearbeitet. "
    "Der Absender möchte Ihnen darüber hinaus keine Einzelheiten mitteilen.",
    "Die Erstellung einer Empfangsbestätigung (Message Disposition Notification) für die am "
    "${date} an ${to} gesendete Nachricht mit dem Betreff „${subject}“ ist fehlgeschlagen. Der "
    "Grund steht unten im Kopfzeilenfeld „Failure:“.",
};

// Taking a reference to an array of six makes a table of another length fail to compile. The
// German texts hold non-ASCII characters, hence fromUtf8().
QStringList texts(const char *const (&list)[6])
{
    QStringList result;
    for (const char *text : list)
        result << QString::fromUtf8(text);
    return result;
}

// Counts direct children of the application only, which must exist by then. dynamic_cast works for
// a T without Q_OBJECT, which qobject_cast would need.
template<typename T> int childrenOfApp()
{
    int count = 0;
    for (QObject *child : QCoreApplication::instance()->children()) {
        if (dynamic_cast<T *>(child))
            ++count;
    }
    return count;
}

// The texts are looked up at the time of the call, so calling this again after an event shows
// whether the translation changed.
QStringList descriptions()
{
    QStringList result;
    for (int type = MDN::Displayed; type <= MDN::Failed; ++type)
        result << MDN::descriptionFor(MDN::DispositionType(type));
    return result;
}

// A global, because a Qt message handler is a plain function pointer and can't carry an object of
// its own.
QStringList childMessages;

void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    childMessages << message;
}

// The child process: starts an application in the environment the parent
// chose and reports, as JSON, what the catalog loader did.
int runChild(int argc, char **argv)
{
    // Installed before the application is created, because the loader runs during its start and
    // messages from then would otherwise be missed.
    qInstallMessageHandler(recordMessage);
    QCoreApplication app(argc, argv);
    QJsonObject report;
    // No event loop runs in the child, so a catalog must already be in use once the constructor
    // has returned.
    report[QLatin1String("descriptions")] = QJsonArray::fromStringList(descriptions());
    report[QLatin1String("translators")] = childrenOfApp<QTranslator>();

    // The locale name is unchanged: nothing may be reloaded.
    QEvent sameLocale(QEvent::LanguageChange);
    // sendEvent() delivers at once through the event filters, so the count can be taken directly
    // afterwards.
    QCoreApplication::sendEvent(&app, &sameLocale);
    report[QLatin1String("translatorsAfterSameLocale")] = childrenOfApp<QTranslator>();
    report[QLatin1String("descriptionsAfterSameLocale")]
        = QJsonArray::fromStringList(descriptions());

    // A watcher that saw another locale name last reloads once.
    app.installEventFilter(new LanguageChangeWatcher(QStringLiteral("xx_XX"), &app));
    QEvent changed(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&app, &changed);
    // The first event makes the watcher take over the current locale name, so this second one must
    // load nothing. A count of 1 therefore grows to 2, not 3; translators loaded earlier stay in
    // place.
    QCoreApplication::sendEvent(&app, &changed);
    report[QLatin1String("translatorsAfterReload")] = childrenOfApp<QTranslator>();

    // Collected last, so that messages from the reload are included.
    report[QLatin1String("messages")] = QJsonArray::fromStringList(childMessages);
    const QByteArray json = QJsonDocument(report).toJson(QJsonDocument::Compact);
    // Nothing else may go to standard output, since the parent parses all of it as one JSON
    // document.
    fwrite(json.constData(), 1, size_t(json.size()), stdout);
    return 0;
}

} // namespace

class tst_Catalog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void languages_data();
    void languages();
    void searchPaths();
    void entryRegisteredAndQueuedFromOtherThreads();
    void loading_data();
    void loading();
};

void tst_Catalog::languages_data()
{
    QTest::addColumn<QStringList>("uiLanguages");
    QTest::addColumn<QStringList>("languages");

    QTest::newRow("territories add their language")
        << QStringList { "de-DE", "fr-FR" } << QStringList { "de_DE", "de", "fr_FR", "fr" };
    // "de-AT" gives "de_AT" and "de"; "de-DE" then adds only "de_DE", because "de" is already in
    // the list.
    QTest::newRow("a language is kept once, at its first place")
        << QStringList { "de-AT", "de-DE" } << QStringList { "de_AT", "de", "de_DE" };
    QTest::newRow("english stays in place")
        << QStringList { "en-US", "de-DE" } << QStringList { "en_US", "en", "de_DE", "de" };
    // The language is what stands before the first separator, so "zh_Hant" is not tried as a step
    // in between.
    QTest::newRow("script and territory")
        << QStringList { "zh-Hant-TW" } << QStringList { "zh_Hant_TW", "zh" };
    QTest::newRow("bare languages")
        << QStringList { "de", "de-DE", "fr" } << QStringList { "de", "de_DE", "fr" };
    // The part before the first separator is empty here, and an empty language must not enter the
    // list.
    QTest::newRow("separator at the start adds nothing")
        << QStringList { "-x", "C" } << QStringList { "_x", "C" };
    QTest::newRow("none") << QStringList() << QStringList();
}

void tst_Catalog::languages()
{
    QFETCH(QStringList, uiLanguages);
    QFETCH(QStringList, languages);
    QCOMPARE(catalogLanguages(uiLanguages), languages);
}

void tst_Catalog::searchPaths()
{
    const QByteArray oldHome = qgetenv("XDG_DATA_HOME");
    const QByteArray oldDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", "/tmp/quelm-home");
    qputenv("XDG_DATA_DIRS", "/tmp/quelm-a:/tmp/quelm-b");
    const QStringList paths = catalogPaths(QStringLiteral("pt_BR"));
    // The old values are written back before the comparison, because a failing QCOMPARE leaves the
    // function and later tests would see the temporary directories.
    qputenv("XDG_DATA_HOME", oldHome);
    qputenv("XDG_DATA_DIRS", oldDirs);

    const QString file = QStringLiteral("/locale/pt_BR/LC_MESSAGES/libquelm6_qt.qm");
    // The order is the order of the search: the user's directory, the system directories as
    // listed, the install directory, then the assets path.
    QStringList expected { "/tmp/quelm-home" + file, "/tmp/quelm-a" + file, "/tmp/quelm-b" + file,
                           QStringLiteral(QUELM_TEST_INSTALL_DATADIR) + file,
                           "assets:/share" + file };
    QCOMPARE(paths, expected);
}

void tst_Catalog::entryRegisteredAndQueuedFromOtherThreads()
{
    // The static initializer ran when this program started its application.
    QCOMPARE(childrenOfApp<LanguageChangeWatcher>(), 1);

    // Runs the loader entry outside the application's thread, where it must not create children of
    // the application object itself.
    QThread *thread = QThread::create(catalogLoaderEntry);
    thread->start();
    // wait() blocks without handling events, so the queued call can't have run by the next check.
    QVERIFY(thread->wait(10000));
    delete thread;
    // Not loaded in the other thread, but queued to the application's.
    QCOMPARE(childrenOfApp<LanguageChangeWatcher>(), 1);
    // QTRY_COMPARE handles events while it waits, which lets the queued call run and add the
    // second watcher.
    QTRY_COMPARE(childrenOfApp<LanguageChangeWatcher>(), 2);
}

void tst_Catalog::loading_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QByteArray>("lcAll");
    // Catalog files to lay out: a language code, or "code:broken" for a file
    // that is no catalog.
    QTest::addColumn<QStringList>("catalogs");
    QTest::addColumn<bool>("german");
    QTest::addColumn<int>("translators");
    // A reload adds as many translators as the start did, so this is twice the previous column.
    QTest::addColumn<int>("translatorsAfterReload");

    QTest::newRow("german") << QByteArray("de") << QByteArray("de_DE.UTF-8") << QStringList { "de" }
                            << true << 1 << 2;
    // The French names and "de_AT" have no file, so the search has to go on to "de".
    QTest::newRow("later preference, territory falls back to its language")
        << QByteArray("fr_FR:de_AT") << QByteArray("de_AT.UTF-8") << QStringList { "de" } << true
        << 1 << 2;
    // The "de_AT" file exists but can't be loaded. It must not count as a translator, nor stop the
    // search before "de".
    QTest::newRow("a broken catalog is skipped")
        << QByteArray("de_AT") << QByteArray("de_AT.UTF-8") << QStringList { "de_AT:broken", "de" }
        << true << 1 << 2;
    // English is the language of the source texts, so the German file further down the preferences
    // must stay unused.
    QTest::newRow("english first needs no catalog")
        << QByteArray("en_US:de_DE") << QByteArray("en_US.UTF-8") << QStringList { "de" } << false
        << 0 << 0;
    // Both files are copies of the German catalog, so the texts alone can't show that the search
    // went on; the count of 2 does.
    QTest::newRow("an english catalog does not end the search")
        << QByteArray("de") << QByteArray("de_DE.UTF-8") << QStringList { "en", "de" } << true << 2
        << 4;
    QTest::newRow("no catalog") << QByteArray("de") << QByteArray("de_DE.UTF-8") << QStringList()
                                << false << 0 << 0;
}

void tst_Catalog::loading()
{
    QFETCH(QByteArray, language);
    QFETCH(QByteArray, lcAll);
    QFETCH(QStringList, catalogs);
    QFETCH(bool, german);
    QFETCH(int, translators);
    QFETCH(int, translatorsAfterReload);

    // The install directory is searched whatever the environment says. A catalog there would be
    // found even in the row that expects none.
    for (const char *lang : { "de", "en" }) {
        const QString installed = QStringLiteral(QUELM_TEST_INSTALL_DATADIR "/locale/")
            + QLatin1String(lang) + QStringLiteral("/LC_MESSAGES/libquelm6_qt.qm");
        if (QFile::exists(installed))
            QSKIP("A catalog is installed on this system");
    }

    QTemporaryDir root;
    QVERIFY(root.isValid());
    // The home and first directories stay without catalogs. Files go only into the second one, so
    // the search has to pass the others to find them.
    const QString home = root.filePath(QStringLiteral("home"));
    const QString first = root.filePath(QStringLiteral("first"));
    const QString second = root.filePath(QStringLiteral("second"));
    QVERIFY(QDir().mkpath(home) && QDir().mkpath(first));

    for (const QString &entry : std::as_const(catalogs)) {
#ifdef QUELM_TEST_CATALOG_DE
        // "de_AT:broken" gives "de_AT"; an entry without a colon comes back whole.
        const QString lang = entry.section(QLatin1Char(':'), 0, 0);
        const QString dir
            = second + QStringLiteral("/locale/") + lang + QStringLiteral("/LC_MESSAGES");
        QVERIFY(QDir().mkpath(dir));
        const QString target = dir + QStringLiteral("/libquelm6_qt.qm");
        if (entry.endsWith(QLatin1String(":broken"))) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("this is no translation catalog\n");
        } else {
            QVERIFY(QFile::copy(QStringLiteral(QUELM_TEST_CATALOG_DE), target));
        }
#else
        // The skip sits inside the loop, so the row without catalogs still runs when no catalog
        // was built.
        Q_UNUSED(entry)
        QSKIP("The translation catalog is not built (no linguist tools)");
#endif
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Inherited locale settings would compete with those of the row, so they are removed before
    // LANGUAGE and LC_ALL are set.
    for (const char *name : { "LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE" })
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("LANGUAGE"), QString::fromLatin1(language));
    env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(lcAll));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_DIRS"), first + QLatin1Char(':') + second);
    // Turns on debug output of the quelm categories. As the message list must be empty at the end,
    // even a skipped broken catalog may log nothing there.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quelm.*.debug=true"));

    QProcess child;
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(root.path());
    child.start(QCoreApplication::applicationFilePath(), { QLatin1String(childArgument) });
    QVERIFY(child.waitForFinished(60000));
    const QByteArray errors = child.readAllStandardError();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             errors.constData());

    const QJsonObject report = QJsonDocument::fromJson(child.readAllStandardOutput()).object();
    // Unreadable output gives an empty object whose counts all read as 0, which would match the
    // rows that expect no translator.
    QVERIFY2(!report.isEmpty(), errors.constData());
    const QStringList expected = german ? texts(germanTexts) : texts(englishTexts);
    QCOMPARE(report.value(QLatin1String("descriptions")).toVariant().toStringList(), expected);
    QCOMPARE(report.value(QLatin1String("translators")).toInt(), translators);
    QCOMPARE(report.value(QLatin1String("translatorsAfterSameLocale")).toInt(), translators);
    QCOMPARE(report.value(QLatin1String("descriptionsAfterSameLocale")).toVariant().toStringList(),
             expected);
    QCOMPARE(report.value(QLatin1String("translatorsAfterReload")).toInt(), translatorsAfterReload);
    QCOMPARE(report.value(QLatin1String("messages")).toVariant().toStringList(), QStringList());
}

int main(int argc, char **argv)
{
    // Tested before an application is created, because runChild() creates its own and there may be
    // only one per process.
    if (argc > 1 && qstrcmp(argv[1], childArgument) == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    tst_Catalog test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_catalog.moc"
