/*
 * Runs one command over many messages and prints the results in the order the messages were found.
 * Arguments are parsed first; then a Walker turns standard input, files, folders and mbox files
 * into Input values and passes each to a Pipeline. The Pipeline calls the work function, either at
 * once or on worker threads, and its calling thread does the walking and the printing. A read
 * failure travels the same way, as an Input with its error set, so its message appears in its
 * place and the run goes on. The exit status is the highest one reported.
 */
#include "batch.h"

#include "commands.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

namespace QuelmTool {

// An offset of zero or more marks a message inside an mbox, shown as box@120; a negative one means
// the source as a whole.
QString Input::label() const
{
    return offset >= 0 ? source + QLatin1Char('@') + QString::number(offset) : source;
}

void Output::line(const QString &text)
{
    out += text.toUtf8();
    out += '\n';
}

// The status only rises: an error of 2 followed by one of 1 leaves 2.
void Output::error(const QString &text, int s)
{
    err += "quelm: ";
    err += text.toUtf8();
    err += '\n';
    status = qMax(status, s);
}

// On false the reason has already been printed, and options and inputs may be partly filled, so
// the caller should not go on with them.
bool parseBatchArguments(const char *command, const QStringList &arguments, bool allowJson,
                         BatchOptions &options, QStringList &inputs)
{
    // Returns false in all cases, so a caller can report and leave in one statement.
    auto usage = [command](const char *why) {
        std::fprintf(stderr, "quelm: %s: %s; see quelm --help\n", command, why);
        return false;
    };
    options.maxSize = inputLimit();
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // A lone dash is an input, and after -- so is anything else, which lets a file called -x
        // be named. A lone dash still means standard input there, since walkArgument looks at the
        // text alone.
        if (optionsEnded || a == QLatin1String("-") || !a.startsWith(QLatin1Char('-'))) {
            inputs << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsEnded = true;
        } else if (a == QLatin1String("--json") && allowJson) {
            // Where the command does not allow JSON, the option falls through to the last branch
            // and is refused as unknown.
            options.json = true;
        } else if (a == QLatin1String("-j") || a == QLatin1String("--jobs")
                   || a == QLatin1String("--mbox")) {
            if (i + 1 >= arguments.size())
                return usage("an option lacks its value");
            // Takes the next argument whatever it looks like, so in "-j --" the dashes are a bad
            // number and not the end of the options. The joined form -j4 is not recognised.
            const QString &v = arguments.at(++i);
            if (a == QLatin1String("--mbox")) {
                if (v == QLatin1String("mboxrd"))
                    options.quoting = Quelm::MboxReader::MboxRd;
                else if (v == QLatin1String("mboxo"))
                    options.quoting = Quelm::MboxReader::MboxO;
                else if (v == QLatin1String("raw"))
                    options.quoting = Quelm::MboxReader::NoUnquoting;
                else
                    return usage("--mbox takes mboxrd, mboxo or raw");
            } else {
                bool ok = false;
                options.jobs = v.toInt(&ok);
                if (!ok || options.jobs < 1 || options.jobs > 256)
                    return usage("-j takes a number of threads from 1 to 256");
            }
        } else {
            return usage("unknown option");
        }
    }
    if (inputs.isEmpty())
        return usage("no input");
    return true;
}

void parseInput(const Input &input, Quelm::Message &message)
{
    // Line ends are converted only when a CR occurs; other data is passed on unchanged. The
    // content has to be set before parse runs.
    message.setContent(input.data.contains('\r') ? Quelm::CRLFtoLF(input.data) : input.data);
    message.parse();
}

namespace {

// True when the head holds a header field, as headers would print it.
// Input whose first line holds a NUL byte is binary data, whatever the
// lenient field reader would find in it.
bool hasHeaderField(const QByteArray &data)
{
    const qsizetype firstLineEnd = data.indexOf('\n');
    // Just the first line is searched for NUL, or the whole input if it has no line break. A NUL
    // further down does not rule the input out.
    if (QByteArrayView(data).first(firstLineEnd < 0 ? data.size() : firstLineEnd).contains('\0'))
        return false;
    QByteArray head, body;
    // Line ends are converted just as in parseInput, so this check and the later parse see the
    // same text.
    Quelm::HeaderParsing::extractHeaderAndBody(data.contains('\r') ? Quelm::CRLFtoLF(data) : data,
                                               head, body);
    QByteArrayView rest(head);
    return Quelm::HeaderParsing::parseNextHeader(rest) != nullptr;
}

// A line on standard error that says how far a long run has come; shown
// only on a terminal, after the first second.
class Progress
{
public:
    Progress()
        : m_enabled(isatty(STDERR_FILENO) == 1)
        , m_sharesTerminal(m_enabled && isatty(STDOUT_FILENO) == 1)
    {
        m_timer.start();
    }
    void count()
    {
        ++m_count;
        // Nothing is shown in the first 1000 ms, and after that at most one update per 200 ms,
        // however fast messages come.
        if (!m_enabled || m_timer.elapsed() < 1000 || m_timer.elapsed() - m_lastShown < 200)
            return;
        m_lastShown = m_timer.elapsed();
        // Pushes out buffered results first, so they do not land on top of the progress line.
        std::fflush(stdout);
        std::fprintf(stderr, "\rquelm: messages: %llu (%.1f s)", m_count,
                     double(m_timer.elapsed()) / 1000.0);
        std::fflush(stderr);
        m_shown = true;
    }
    // Removes the line before anything else is written to standard error.
    void clear()
    {
        if (m_shown)
            std::fputs("\r\033[K", stderr);
        m_shown = false;
    }
    // The same before standard output, when it goes to the terminal too.
    void clearForOutput()
    {
        if (m_sharesTerminal)
            clear();
    }

private:
    QElapsedTimer m_timer;
    qint64 m_lastShown = 0;
    unsigned long long m_count = 0;
    // Has to stay declared before m_sharesTerminal, whose initialiser reads it; members are
    // initialised in order of declaration.
    bool m_enabled;
    bool m_sharesTerminal;
    bool m_shown = false;
};

// Handles inputs on worker threads and prints their outputs in the order the
// inputs came. Inputs go to the workers in batches, so that small messages
// do not cost a hand-over each; at most a few batches per thread wait, so
// memory stays bounded however many messages there are.
class Pipeline
{
public:
    // With one thread no worker is started and add does the work itself. Workers start in the
    // constructor body, when the mutex, queue and conditions already exist. They do not read
    // m_limit, so setting it afterwards is no race.
    Pipeline(int threads, std::function<Output(const Input &)> work) : m_work(std::move(work))
    {
        if (threads > 1) {
            for (int i = 0; i < threads; ++i)
                m_workers.emplace_back([this] { run(); });
            m_limit = size_t(threads) * 3;
        }
    }

    void add(Input input)
    {
        if (m_workers.empty()) {
            print(m_work(input));
            return;
        }
        // The size has to be taken before the input is moved away. A batch goes out at 64 inputs
        // or 1 MiB, whichever comes first, so one message of 5 MiB leaves at once.
        m_batchBytes += input.data.size();
        m_batch.push_back(std::move(input));
        if (m_batch.size() >= batchCount || m_batchBytes >= batchBytes)
            submit();
    }

    // Has to be called after the last add: it sends the partly filled batch, prints what is still
    // due and joins the workers. Destroying the pipeline with threads not joined would end the
    // program.
    int finish()
    {
        if (!m_workers.empty()) {
            if (!m_batch.empty())
                submit();
            std::unique_lock<std::mutex> lock(m_mutex);
            // Set under the lock so that no worker can miss it between its test and its wait.
            // Workers leave only once the queue is empty, so batches already queued are still
            // handled.
            m_closing = true;
            m_workChanged.notify_all();
            while (m_printed < m_queued) {
                printReady(lock);
                // Checked again because printReady may just have printed the last batch. No
                // further signal would come then, and the wait would never end.
                if (m_printed < m_queued)
                    m_doneChanged.wait(lock);
            }
            // Workers need the mutex to wake up and leave, so joining while holding it would
            // deadlock.
            lock.unlock();
            for (std::thread &t : m_workers)
                t.join();
        }
        m_progress.clear();
        std::fflush(stdout);
        return m_status;
    }

private:
    static constexpr size_t batchCount = 64;
    static constexpr qsizetype batchBytes = 1 << 20;

    struct Job
    {
        size_t sequence;
        std::vector<Input> inputs;
    };

    // Prints what is ready, then blocks while too many batches are unprinted. Waiting, running and
    // finished batches all count: with 4 threads the limit is 12, or at most 768 inputs beside the
    // batch being filled.
    void submit()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            printReady(lock);
            if (m_queued - m_printed < m_limit)
                break;
            m_doneChanged.wait(lock);
        }
        // The batch takes the old value of m_queued as its number. The first is therefore 0, which
        // is also where m_printed starts.
        m_queue.push_back({ m_queued++, std::move(m_batch) });
        m_batch.clear();
        m_batchBytes = 0;
        m_workChanged.notify_one();
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_workChanged.wait(lock, [this] { return m_closing || !m_queue.empty(); });
            // The wait ends with an empty queue only when closing, so this is the way out for a
            // worker.
            if (m_queue.empty())
                return;
            Job job = std::move(m_queue.front());
            m_queue.pop_front();
            // The work runs without the lock, so several workers can be in m_work at once and the
            // function has to allow that.
            lock.unlock();
            std::vector<Output> outs;
            outs.reserve(job.inputs.size());
            for (const Input &input : job.inputs)
                outs.push_back(m_work(input));
            lock.lock();
            // Results are filed by batch number. If batch 1 is done before batch 0, it stays here
            // until 0 has been printed.
            m_done.emplace(job.sequence, std::move(outs));
            m_doneChanged.notify_one();
        }
    }

    // Prints the outputs that are next in order, without holding the lock.
    void printReady(std::unique_lock<std::mutex> &lock)
    {
        // Looks up the next number afresh on each turn, since workers may have added results while
        // the lock was released. It returns with the lock held, as the callers' waits require.
        for (auto it = m_done.find(m_printed); it != m_done.end(); it = m_done.find(m_printed)) {
            // The results are moved out and the entry erased before unlocking, because the map may
            // change once the lock is gone.
            const std::vector<Output> outs = std::move(it->second);
            m_done.erase(it);
            lock.unlock();
            for (const Output &out : outs)
                print(out);
            lock.lock();
            ++m_printed;
        }
    }

    // Runs on the calling thread only, so the status and the progress line need no lock.
    void print(const Output &out)
    {
        if (!out.out.isEmpty()) {
            m_progress.clearForOutput();
            std::fwrite(out.out.constData(), 1, size_t(out.out.size()), stdout);
        }
        if (!out.err.isEmpty()) {
            m_progress.clear();
            // Standard output is buffered, so it is flushed here to keep an input's error after
            // the results that precede it when both go to the same place.
            std::fflush(stdout);
            std::fwrite(out.err.constData(), 1, size_t(out.err.size()), stderr);
        }
        m_status = qMax(m_status, out.status);
        m_progress.count();
    }

    std::function<Output(const Input &)> m_work;
    std::vector<std::thread> m_workers;
    size_t m_limit = 0;
    std::vector<Input> m_batch; // main thread only
    qsizetype m_batchBytes = 0;
    std::mutex m_mutex;
    std::condition_variable m_workChanged;
    std::condition_variable m_doneChanged; // only the main thread waits on it
    std::deque<Job> m_queue;
    std::map<size_t, std::vector<Output>> m_done;
    size_t m_queued = 0;
    size_t m_printed = 0; // changed by the main thread only
    bool m_closing = false;
    int m_status = 0;
    Progress m_progress;
};

// Finds the messages of the inputs and hands them to a sink in order.
class Walker
{
public:
    // The options are kept by reference and have to outlive the walker. The label flag may start
    // false and turn true during the walk, but it never goes back.
    Walker(const BatchOptions &options, bool labelled, std::function<void(Input)> sink)
        : m_options(options), m_labelled(labelled), m_sink(std::move(sink))
    {
    }

    void walkArgument(const QString &argument)
    {
        if (argument == QLatin1String("-")) {
            QFile in;
            if (!in.open(stdin, QIODevice::ReadOnly)) {
                fail(argument, in.errorString());
                return;
            }
            if (m_options.pathsFromStdin) {
                // A list of paths may name many files, so results are labelled even if it holds
                // just one.
                m_labelled = true;
                while (!in.atEnd()) {
                    QByteArray line = in.readLine();
                    if (line.endsWith('\n'))
                        line.chop(1);
                    if (line.endsWith('\r'))
                        line.chop(1);
                    // Empty lines are skipped. Each path goes to walkPath directly, so a line
                    // holding a lone dash names a file and not standard input.
                    if (!line.isEmpty())
                        walkPath(QString::fromLocal8Bit(line));
                }
                return;
            }
            readDevice(argument, in);
            return;
        }
        walkPath(argument);
    }

private:
    void walkPath(const QString &path)
    {
        // A path that does not exist is no folder either, so it goes on to walkFile, where the
        // failed open reports it.
        const QFileInfo info(path);
        if (info.isDir()) {
            m_labelled = true;
            walkDirectory(path);
            return;
        }
        walkFile(path);
    }

    // Every message below dir in name order, without recursion. A Maildir
    // gives the messages of cur/ and new/ (not tmp/); its other subfolders,
    // as in a Maildir++ tree, are walked in turn. Hidden files, linked
    // folders and what is no regular file (a FIFO would block) are passed
    // over.
    void walkDirectory(const QString &top)
    {
        std::vector<QString> pending { top };
        while (!pending.empty()) {
            const QString path = pending.back();
            pending.pop_back();
            const QDir dir(path);
            const bool maildir = Quelm::Maildir::isMaildir(path);
            if (maildir) {
                for (const Quelm::MaildirEntry &e : Quelm::Maildir(path).entries())
                    walkFile(e.filePath());
            }
            // Hidden entries are asked for because Maildir++ subfolders begin with a dot. Hidden
            // files are dropped again further down, but hidden folders are walked.
            const QFileInfoList entries = dir.entryInfoList(
                QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
            std::vector<QString> subdirs;
            for (const QFileInfo &e : entries) {
                if (e.isDir()) {
                    // Following linked folders could lead round in a circle. A link given as an
                    // argument is still walked, since walkPath does not test for it.
                    if (e.isSymLink())
                        continue;
                    const QString name = e.fileName();
                    // The messages of cur and new were already taken through entries, so walking
                    // these folders again would give each one twice.
                    if (maildir
                        && (name == QLatin1String("cur") || name == QLatin1String("new")
                            || name == QLatin1String("tmp")))
                        continue;
                    subdirs.push_back(e.filePath());
                } else if (!maildir && e.isFile() && !e.fileName().startsWith(QLatin1Char('.'))) {
                    walkFile(e.filePath());
                }
            }
            // Pushed in reverse so the first subfolder is walked first.
            pending.insert(pending.end(), subdirs.rbegin(), subdirs.rend());
        }
    }

    void walkFile(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            fail(path, file.errorString());
            return;
        }
        readDevice(path, file);
    }

    // An mbox file (recognised by its first line) gives its messages one by
    // one; any other file is one message.
    void readDevice(const QString &source, QFile &file)
    {
        // Peeking leaves the five bytes unread, so either way of reading still starts at the
        // beginning, on a pipe too.
        if (Quelm::MboxReader::isMboxStart(file.peek(5))) {
            readMbox(source, file);
            return;
        }
        const qint64 max = m_options.maxSize;
        // A regular file that is too large is refused before anything is read. A negative limit
        // means no limit, and a pipe has no size to ask for.
        if (max >= 0 && !file.isSequential() && file.size() > max) {
            tooLarge(source, -1);
            return;
        }
        Input input;
        input.source = source;
        input.labelled = m_labelled;
        if (!file.isSequential())
            input.data.reserve(qsizetype(file.size()) + 1);
        // A pipe is read in pieces, and no further than one byte past the
        // limit.
        constexpr qint64 piece = 1 << 20;
        for (;;) {
            // The extra byte tells a full input from one that is too long. With a limit of 10 the
            // first read asks for 11: getting 11 is too large, while getting 10 leads to a read of
            // 1 that returns 0 and ends the loop.
            const qint64 want = max >= 0 ? qMin(piece, max - input.data.size() + 1) : piece;
            const qsizetype old = input.data.size();
            input.data.resize(old + want);
            const qint64 got = file.read(input.data.data() + old, want);
            // Has to come before the buffer is cut back, since a result of -1 would take away a
            // byte already read.
            if (got < 0) {
                fail(source, file.errorString());
                return;
            }
            input.data.resize(old + got);
            // Still needed after the size test above, for pipes and for a file that grows while it
            // is read.
            if (max >= 0 && input.data.size() > max) {
                tooLarge(source, -1);
                return;
            }
            if (got == 0)
                break;
        }
        m_sink(std::move(input));
    }

    void readMbox(const QString &source, QFile &file)
    {
        Quelm::MboxReader reader(&file, m_options.quoting);
        reader.setMaximumMessageSize(m_options.maxSize);
        while (reader.readNext()) {
            if (reader.isOversized()) {
                // An oversized message is reported at its own offset, and reading continues with
                // the next one.
                tooLarge(source, reader.offset());
                continue;
            }
            Input input;
            input.source = source;
            input.offset = reader.offset();
            input.labelled = true;
            input.data = reader.data();
            m_sink(std::move(input));
        }
        // A read error ends the loop like the end of the file does, so it is asked for afterwards.
        // Messages found before it have already been passed on.
        if (reader.hasError())
            fail(source, reader.errorString());
    }

    // Reports through the sink rather than printing, which keeps the message in order with results
    // still being worked on.
    void fail(const QString &source, const QString &why)
    {
        Input input;
        input.source = source;
        input.error = QLatin1String("cannot read ") + escaped(source) + QLatin1String(": ") + why;
        m_sink(std::move(input));
    }

    void tooLarge(const QString &source, qint64 offset)
    {
        Input input;
        input.source = source;
        input.offset = offset;
        input.labelled = m_labelled || offset >= 0;
        // The label is built from source and offset, so both have to be set first. A message in an
        // mbox is then named as box@120, a plain file by its path alone.
        input.error = escaped(input.label()) + QLatin1String(": larger than the limit of ")
            + QString::number(m_options.maxSize) + QLatin1String(" bytes (see --max-size)");
        m_sink(std::move(input));
    }

    const BatchOptions &m_options;
    bool m_labelled;
    std::function<void(Input)> m_sink;
};

} // namespace

int runBatch(const BatchOptions &options, const QStringList &inputs,
             const std::function<Output(const Input &)> &work)
{
    // The work function is captured by reference and called from the workers, which is sound
    // because finish joins them before this function returns.
    Pipeline pipeline(options.jobs, [&work](const Input &input) {
        Output out;
        // Tested first, because an input that carries an error has no data and would otherwise be
        // reported as no message. A read failure gives status 2, input without a header field
        // gives 1.
        if (!input.error.isEmpty())
            out.error(input.error, 2);
        else if (!hasHeaderField(input.data))
            out.error(escaped(input.label()) + QLatin1String(": not a message"), 1);
        else
            out = work(input);
        return out;
    });
    // With more than one argument results are labelled from the start; with one, the walker
    // decides as it finds a folder, a path list or an mbox.
    Walker walker(options, inputs.size() > 1,
                  [&pipeline](Input input) { pipeline.add(std::move(input)); });
    for (const QString &input : inputs)
        walker.walkArgument(input);
    return pipeline.finish();
}

} // namespace QuelmTool
