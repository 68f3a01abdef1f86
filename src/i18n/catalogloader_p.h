#ifndef QUELM_CATALOGLOADER_P_H
#define QUELM_CATALOGLOADER_P_H

#include <QObject>
#include <QString>
#include <QStringList>

QT_BEGIN_NAMESPACE
class QCoreApplication;
QT_END_NAMESPACE

namespace Quelm {

// The language codes to look for, in the order of uiLanguages ("-" separated
// tags): each tag with "_" for "-", followed by its bare language, every code
// once.
QStringList catalogLanguages(const QStringList &uiLanguages);

// Where the catalog for language may be, in order of preference.
QStringList catalogPaths(const QString &language);

// Installs the first catalog that loads for the user's languages into the
// application; a first load also sets up the LanguageChangeWatcher.
void loadCatalogs(bool firstLoad);

// Run by Qt when the application object comes up: loads in the application
// object's thread, queuing the load there when called from another thread.
void catalogLoaderEntry();

// Reloads the catalogs when a language change alters the system locale name.
class LanguageChangeWatcher : public QObject
{
public:
    LanguageChangeWatcher(const QString &localeName, QCoreApplication *app);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_localeName;
};

} // namespace Quelm

#endif // QUELM_CATALOGLOADER_P_H
