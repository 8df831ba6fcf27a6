// The application object: it remembers the course folder, runs the steps of
// the program's close, and is the last catcher of errors: the first error no
// handler caught is reported once, the current session is saved and the
// program quits. Every window reaches it through App::instance().
#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <functional>

class App : public QObject
{
    Q_OBJECT

public:
    // Creates and registers the one application object of the run.
    explicit App(QObject *parent = nullptr);
    ~App() override;

    // The registered application object, or nullptr before it exists.
    static App *instance();

    // An unhandled error has been reported; set once, never cleared.
    bool handledException() const { return m_handledException; }
    // The course folder: the program's folder unless the command line names
    // another. Set once by Event_Open.
    QString RootFolder() const { return m_rootFolder; }
    // The folder of the help pages; the help index keeps it, so both read
    // the same folder.
    QString helpFolder() const;
    void setHelpFolder(const QString &folder);

    // The program opens: the alert icon and the course folder.
    void Event_Open(const QString &rootFolder);
    // The program closes: "SessionStop" and the remote translation table's
    // save. Runs once however many roads lead to it.
    void Event_Close();
    // Reports an error that no handler caught (nullptr: not a standard
    // exception). Only the first is reported; always returns false.
    bool Event_UnhandledException(const std::exception *error);

    // Asks the program to quit. Only the first request acts; later ones (a
    // close that follows an Exit, a second error) are passed over.
    void quit();
    bool quitRequested() const { return m_quitRequested; }

    // The framework's quit; tests replace it to count quits instead.
    void setQuitter(std::function<void()> quitter) { m_quitter = std::move(quitter); }

    // The message the error box shows for an error of the given kind name.
    static QString unhandledErrorMessage(const QString &kindName);

signals:
    // Emitted once when the first quit request is made.
    void quitting();

private:
    bool m_handledException = false;
    bool m_quitRequested = false;
    bool m_closed = false;
    QString m_rootFolder;
    std::function<void()> m_quitter;
};
