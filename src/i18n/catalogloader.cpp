#include "catalogloader_p.h"

#include "quelm_prefix_p.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLocale>
#include <QMetaObject>
#include <QStandardPaths>
#include <QThread>
#include <QTranslator>

namespace Quelm {

namespace {

const QLatin1String catalogFile("/LC_MESSAGES/libquelm6_qt.qm");

QString systemLocaleName()
{
    return QLocale::system().name();
}

bool tryLanguage(QCoreApplication *app, const QString &language)
{
    for (const QString &path : catalogPaths(language)) {
        if (!QFile::exists(path))
            continue;
        auto *translator = new QTranslator(app);
        if (!translator->load(path)) {
            delete translator;
            continue;
        }
        QCoreApplication::installTranslator(translator);
        return true;
    }
    return false;
}

} // namespace

QStringList catalogLanguages(const QStringList &uiLanguages)
{
    QStringList languages;
    languages.reserve(uiLanguages.size() * 2);
    for (QString language : uiLanguages) {
        language.replace(QLatin1Char('-'), QLatin1Char('_'));
        const qsizetype separator = language.indexOf(QLatin1Char('_'));
        languages << language;
        if (separator > 0)
            languages << language.left(separator);
    }
    languages.removeDuplicates();
    return languages;
}

// The part of the path after the root is fixed: locale/<language>/LC_MESSAGES/
// libquelm6_qt.qm. Roots, in this order: the platform's data directories (the
// XDG data directories on Linux), the data directory of the prefix the library
// was configured for, that of the prefix the shared library lies in (installed
// elsewhere or moved), and "assets:/share/", where packaged Android
// applications keep their data.
QStringList catalogPaths(const QString &language)
{
    const QString relative = QLatin1String("locale/") + language + catalogFile;
    QStringList paths;
    const QStringList dataDirs
        = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString &dir : dataDirs)
        paths << dir + QLatin1Char('/') + relative;
#ifdef QUELM_INSTALL_DATADIR
    paths << QLatin1String(QUELM_INSTALL_DATADIR "/") + relative;
#endif
    const QString besideLibrary = libraryDataDir();
    if (!besideLibrary.isEmpty())
        paths << besideLibrary + QLatin1Char('/') + relative;
    paths << QLatin1String("assets:/share/") + relative;
    paths.removeDuplicates();
    return paths;
}

void loadCatalogs(bool firstLoad)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;

    // An English catalog may correct the source texts; it never ends the search.
    const QString english = QStringLiteral("en");
    tryLanguage(app, english);

    const QStringList languages = catalogLanguages(QLocale::system().uiLanguages());
    for (const QString &language : languages) {
        if (language == english || tryLanguage(app, language))
            break;
    }

    if (firstLoad)
        app->installEventFilter(new LanguageChangeWatcher(systemLocaleName(), app));
}

void catalogLoaderEntry()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread())
        loadCatalogs(true);
    else
        QMetaObject::invokeMethod(
            app, [] { loadCatalogs(true); }, Qt::QueuedConnection);
}

LanguageChangeWatcher::LanguageChangeWatcher(const QString &localeName, QCoreApplication *app)
    : QObject(app), m_localeName(localeName)
{
}

bool LanguageChangeWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        const QString name = systemLocaleName();
        if (name != m_localeName) {
            // Stored first: installing a translator sends another LanguageChange.
            m_localeName = name;
            loadCatalogs(false);
        }
    }
    return QObject::eventFilter(watched, event);
}

// Registered when the library is loaded; Qt runs it as the application object
// is constructed, or at once when one already exists.
Q_COREAPP_STARTUP_FUNCTION(catalogLoaderEntry)

} // namespace Quelm
