// The program's one JavaScript engine and everything that holds its values:
// each event's context object and compiled script live here, so they are
// dropped together, before the engine, when the run (or a test) ends.
//
// An event's source is compiled once into one function, in strict mode and
// inside its own function scope, so the scripts of different events share no
// variables; the context's calls are visible to it as plain functions
// (`tableValue("t", "k")`), bound to that event's context. Nothing of the
// source runs before the event's first run: a source that is not a whole
// function body on its own (one that closes the function it is placed in)
// is a compile error.
#pragma once

#include "scripting/watchdog.h"

#include <QJSValue>
#include <QString>

#include <chrono>
#include <memory>

class QJSEngine;
class EventScript;
class ScriptContext;

namespace ScriptEngine {

// A script that has run this long without waiting for anything outside it
// is stopped and reported as a run-time error.
constexpr std::chrono::milliseconds DefaultRunLimit{5000};
std::chrono::milliseconds runLimit();
void setRunLimit(std::chrono::milliseconds limit); // tests; a reset restores the default

// A run that has taken this long in all, waiting included, is stopped the
// same way: at once when it is running, when its wait ends when it waits.
constexpr std::chrono::milliseconds DefaultRunBudget{120000};
std::chrono::milliseconds runBudget();
void setRunBudget(std::chrono::milliseconds budget); // tests; a reset restores the default

// The clock the limit and the budget are measured on (tests: a clock of
// their own, so that no bound is reached by the machine's speed; a reset
// restores the steady clock).
void setClock(Watchdog::Now now);

QJSEngine &engine();

// The context of an event name (matched without regard to case), made on
// first use and kept for the rest of the run.
ScriptContext *context(const QString &eventName);
// The script compiled for an event name, or null.
EventScript *cachedScript(const QString &eventName);
EventScript *cacheScript(std::unique_ptr<EventScript> script);

// What a compile or a run came to.
struct Outcome
{
    bool ok = true;
    bool interrupted = false; // stopped by the run limit or the budget
    qint32 line = 0;
    qint32 errorNumber = 0;   // QJSValue::ErrorType: 5 is a syntax error
    QString message;
};

// Compiles `source` against the event's context: `function` becomes the
// callable script. Lines are counted in the source.
Outcome compile(const QString &eventName, const QString &source, QJSValue &function);
// Runs a compiled script under the run limit. A value thrown that is not an
// Error object is reported with its text.
Outcome run(const QJSValue &function);

// While one lives, the running script is waiting for something outside it
// and its run limit is paused.
class Waiting
{
public:
    Waiting();
    ~Waiting();
    Waiting(const Waiting &) = delete;
    Waiting &operator=(const Waiting &) = delete;
};

// True when the running script has used up its budget (it is then stopped
// as soon as its wait ends): a wait of many rounds ends early.
bool pastBudget();

// Drops the engine and every script and context (the program's end).
void shutdown();

} // namespace ScriptEngine
