#!/usr/bin/env node
// A loopback stand-in of the browser-voting web service: a real SOAP 1.1
// server (the npm package "soap") for the nine methods of webvoting.wsdl. It
// keeps instructors, sessions, questions, browser votes and posted totals in
// memory, adds votes from virtual students, and can be switched into fault
// modes, so that tests and demos can run Tallix's client against it.
//
//   node server.js [--host 127.0.0.1] [--port 0] [--auth user:password]
//                  [--students N] [--interval ms] [--tls CERT.pem KEY.pem]
//                  [--log-calls]
//
// It prints "listening <port>" on its first line once it accepts calls; with
// --log-calls, then one line per SOAP call when it arrives and when it is
// handled (what it did), in the order they happen.
// SOAP calls go to /service (the WSDL is at /service?wsdl). Everything else
// is control, answered as JSON:
//   GET /control/state                    sessions, questions, votes, totals, call log
//        (each call: its method, its parameters once handled, and "handled",
//        the order in which the service handled it, absent while it is not)
//   GET /control/mode?name=M[&method=X][&count=N][&delay=ms][&spread=ms]
//        M: normal, delay, hang, close-after-headers, refuse, http401, http403,
//           http404, http500, bad-outer-xml, no-response-element, empty-result,
//           bad-base64, bad-inner-xml, status-fail, status-fail-no-message,
//           redirect-reply (a 302 whose body is a well-formed reply),
//           huge (a well-formed reply of 33 MB), not-xml (an HTML page),
//           cut-votes (a well-formed envelope whose votes document is cut short),
//           late (the call is handled, but its reply is held back like hang's:
//           a service that answers after the client gave up),
//           hold (the call waits, unhandled, until the next /control/mode or
//           /control/release, and is then handled and answered as usual: a
//           slow service whose answer comes when the test says),
//           reopen (StartSessionMAC only: the latest session is opened again
//           and answered with its ID, its questions and votes kept: a service
//           that gives a class started again the web session it had),
//           long-token (the call is handled and answered as usual, but its
//           reply document begins with one `token` of `bytes` characters,
//           token=comment, cdata or instruction, and the envelope has the
//           same: a comment or instruction before the response element, or
//           the Base64 result in a CDATA section padded with line ends),
//           close-mark (the call is handled as usual, but its reply
//           document's root begins with text whose "]]>" has its "]]" end
//           the document's first 64 KB: one across the end of the first
//           piece a reader of the document takes)
//        method: only calls of that SOAP method; count: only the next N of
//        them. Without a count a mode holds for every such call (a service
//        that refuses every time) until /control/mode?name=normal.
//        delay: each call waits `delay` ms (3000 by default) and `spread` ms
//        more at most, a random part of it, before it is handled and answered.
//   GET /control/release                  handles and answers the held calls
//   GET /control/vote?student=ID&vote=B[&idx=N][&attempts=N]
//        a browser vote (idx: the question number; default the open one)
//   GET /control/students?count=N[&interval=ms]   virtual students voting
//   GET /control/instructor?email=E&password=P[&first=..][&last=..][&course=..][&zip=..][&univ=..]
//   GET /control/reset                    forget everything
'use strict';

const fs = require('fs');
const http = require('http');
const https = require('https');
const path = require('path');
const soap = require('soap');

function option(name, fallback) {
    const i = process.argv.indexOf('--' + name);
    return i >= 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

const host = option('host', '127.0.0.1');
const port = Number(option('port', '0'));
const basicAuth = option('auth', '');
const logCalls = process.argv.includes('--log-calls');

// ---------------------------------------------------------------- state

function freshState() {
    return {
        instructors: new Map(), // email (lower case) -> instructor
        universities: new Map([
            ['12345', ['Stand-in University', 'Lakeside College & "Institute" <North>']],
            ['54321', ['Hillside Polytechnic']],
        ]),
        sessions: new Map(), // session ID -> session
        nextSession: 1,
        calls: [],
        handled: 0,
        modes: [],
    };
}
let state = freshState();
let students = { count: 0, timer: null };

function newSession(course) {
    const id = 'WS' + String(state.nextSession++).padStart(4, '0');
    const session = { id, course, open: true, questions: new Map(), votes: new Map(), totals: [] };
    state.sessions.set(id, session);
    return session;
}

function openQuestion() {
    for (const session of state.sessions.values()) {
        if (!session.open)
            continue;
        for (const [idx, q] of session.questions)
            if (q.open)
                return { session, idx };
    }
    return null;
}

function addVote(session, idx, student, vote, attempts) {
    const key = idx + '|' + student.toLowerCase();
    const old = session.votes.get(key);
    const record = {
        StudentID: old ? old.StudentID : student,
        Vote: vote,
        IdX: String(idx),
        Attempts: String(attempts !== undefined ? attempts : (old ? Number(old.Attempts) + 1 : 1)),
    };
    session.votes.set(key, record);
    return record;
}

// ---------------------------------------------------------------- XML

function escapeXml(text) {
    return String(text).replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

function element(name, attributes, children) {
    const attrs = Object.entries(attributes || {}).map(([k, v]) => ` ${k}="${escapeXml(v)}"`).join('');
    const inner = (children || []).join('');
    return inner ? `<${name}${attrs}>${inner}</${name}>` : `<${name}${attrs}/>`;
}

// The payloads are the client's own one-line XML texts: attributes are read
// by name from the first element that carries them.
function attribute(xml, elementName, name) {
    const tag = new RegExp('<' + elementName + '\\b([^>]*)>').exec(xml || '');
    if (!tag)
        return '';
    const value = new RegExp('\\b' + name + '\\s*=\\s*"([^"]*)"').exec(tag[1]);
    return value ? value[1].replace(/&quot;/g, '"').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&') : '';
}

const decode = (b64) => Buffer.from(b64 || '', 'base64').toString('utf8');
const encode = (text) => Buffer.from(text, 'utf8').toString('base64');
const fail = (message) => element('Reply', message === undefined ? { Status: 'FAIL' } : { Status: 'FAIL', Message: message });

// `text` as one token of that kind, about `bytes` long.
function longToken(kind, bytes, text) {
    const filler = (n) => 'many words and no markup in them\n'.repeat(Math.ceil(n / 33)).slice(0, n);
    if (kind === 'cdata')
        return '<![CDATA[' + (text === undefined ? filler(bytes) : text + '\n'.repeat(bytes)) + ']]>';
    if (kind === 'instruction')
        return '<?pad ' + filler(bytes) + '?>';
    return '<!--' + filler(bytes) + '-->';
}

// The reply document with the token first in its root.
function withLongToken(reply, pad) {
    const open = /^<(\w+)([^>]*?)(\/?)>/.exec(reply);
    if (!open)
        return reply;
    const inside = longToken(pad.token, pad.bytes);
    return open[3] ? `<${open[1]}${open[2]}>${inside}</${open[1]}>` : reply.replace(open[0], open[0] + inside);
}

// The reply document with text first in its root whose "]]" ends the
// document's first 64 KB, and ">" after it.
function withCloseMark(reply) {
    const open = /^<(\w+)([^>]*?)(\/?)>/.exec(reply);
    if (!open)
        return reply;
    const start = `<${open[1]}${open[2]}>`;
    const text = 'x'.repeat((64 << 10) - 2 - Buffer.byteLength(start)) + ']]>';
    return open[3] ? `${start}${text}</${open[1]}>` : reply.replace(open[0], open[0] + text);
}

function loginOk(email, password) {
    const instructor = state.instructors.get(email.trim().toLowerCase());
    return !instructor || instructor.password === password;
}

// ---------------------------------------------------------------- methods

// Each takes the decoded parameters and gives the reply document.
const handlers = {
    StartSessionMAC(p, call) {
        if (!loginOk(p.pVarInstEmail, p.pVarInstPwd))
            return fail('Invalid login');
        const latest = [...state.sessions.values()].pop();
        if (call && call.reopen && latest) {
            latest.open = true;
            return element('Session', { ID: latest.id });
        }
        const session = newSession(attribute(p.pVarCourseDtl, 'Cd', 'CourseName'));
        return element('Session', { ID: session.id });
    },
    EndSessionMAC(p) {
        if (!loginOk(p.pVarInstEmail, p.pVarInstPwd))
            return fail('Invalid login');
        const id = attribute(p.pVarCourseDtl, 'Session', 'ID');
        const session = state.sessions.get(id);
        if (!session)
            return fail('No such session');
        session.open = false;
        for (const q of session.questions.values())
            q.open = false;
        return element('Session', { ID: id });
    },
    StartPollingMAC(p) {
        const session = state.sessions.get(attribute(p.pVarCourseDtl, 'Session', 'ID'));
        if (!session || !session.open)
            return fail('No such session');
        const idx = Number(attribute(p.pVarCourseDtl, 'Poll', 'IdX'));
        for (const q of session.questions.values())
            q.open = false;
        const announcement = {};
        for (const name of ['QuestionName', 'SessionPoints', 'PartReq', 'PerfPoints', 'CorrectPoints', 'PartPoints',
            'CapPoints', 'TimerMode', 'TimerVal', 'AnonPoll', 'QuestionText', 'CorrectChoice'])
            announcement[name] = attribute(p.pVarCourseDtl, 'Poll', name);
        session.questions.set(idx, { open: true, announcement, ended: 0 });
        return element('Reply', {}, [element('Poll', { IdX: session.id + '-' + idx })]);
    },
    EndPollingMAC(p) {
        const session = state.sessions.get(attribute(p.pVarCourseDtl, 'Session', 'ID'));
        if (!session)
            return fail('No such session');
        const q = session.questions.get(Number(attribute(p.pVarCourseDtl, 'Poll', 'IdX')));
        if (q) {
            q.open = false;
            q.ended += 1;
        }
        return element('Reply');
    },
    FetchVotesMAC(p) {
        if (!loginOk(p.pVarInstEmail, p.pVarInstPwd))
            return fail('Invalid login');
        const session = state.sessions.get(p.pVarSessionId.trim());
        if (!session)
            return fail('No such session');
        return element('Votes', {}, [...session.votes.values()].map((v) => element('StudentVote', v)));
    },
    PostTotalMAC(p) {
        const session = state.sessions.get(attribute(p.pVarDetails, 'Session', 'ID'));
        if (!session)
            return fail('No such session');
        const totals = {};
        for (const name of ['IdX', 'qName', 'A', 'B', 'C', 'D', 'E', 'CorrectAnswer'])
            totals[name] = attribute(p.pVarDetails, 'Cd', name);
        session.totals.push(totals);
        return element('Reply');
    },
    RegisterInstructorMAC(p) {
        const email = p.pVarInstEmail.trim().toLowerCase();
        const old = state.instructors.get(email);
        if (old && old.password !== p.pVarInstPwd)
            return fail('This e-mail address is registered with another password');
        const instructor = old || { password: p.pVarInstPwd, courses: [] };
        instructor.password = p.pVarInstPwd;
        instructor.FirstName = attribute(p.pVarCourseDtl, 'InstHdr', 'FirstName');
        instructor.MiddleName = attribute(p.pVarCourseDtl, 'InstHdr', 'MiddleName');
        instructor.LastName = attribute(p.pVarCourseDtl, 'InstHdr', 'LastName');
        const course = {
            CourseName: attribute(p.pVarCourseDtl, 'Cd', 'CourseName'),
            Zip: attribute(p.pVarCourseDtl, 'Cd', 'Zip'),
            UnivName: attribute(p.pVarCourseDtl, 'Cd', 'UnivName'),
            Enabled: attribute(p.pVarCourseDtl, 'Cd', 'Enabled'),
        };
        instructor.courses = instructor.courses.filter((c) => c.CourseName.toLowerCase() !== course.CourseName.toLowerCase());
        instructor.courses.push(course);
        state.instructors.set(email, instructor);
        return element('Reply', { Status: 'OK', Message: 'Welcome, ' + instructor.FirstName });
    },
    GetUnivMAC(p) {
        const names = state.universities.get(p.pVarZipCode.trim());
        if (!names)
            return fail('No university is registered under this zip code');
        return element('Universities', {}, names.map((n) => element('University', { UnivName: n })));
    },
    FetchCourseDetailsMAC(p) {
        const instructor = state.instructors.get(p.pVarInstEmail.trim().toLowerCase());
        if (!instructor || instructor.password !== p.pVarInstPwd)
            return fail('Invalid login');
        const header = { FirstName: instructor.FirstName, MiddleName: instructor.MiddleName, LastName: instructor.LastName };
        return element('InstCourseDetails', {}, [element('InstHdr', header, instructor.courses.map((c) => element('Cd', c)))]);
    },
};

// ---------------------------------------------------------------- SOAP server

const wsdl = fs.readFileSync(path.join(__dirname, 'webvoting.wsdl'), 'utf8');
const parameterNames = {};
for (const match of wsdl.matchAll(/<s:element name="(\w+)">\s*<s:complexType><s:sequence>([\s\S]*?)<\/s:sequence>/g))
    parameterNames[match[1]] = [...match[2].matchAll(/name="(\w+)"/g)].map((m) => m[1]);

// A parameter typed with xsi:type arrives as { attributes, $value }.
function text(value) {
    if (typeof value === 'string')
        return value;
    if (value && typeof value === 'object' && typeof value.$value === 'string')
        return value.$value;
    return '';
}

// What a handled call was about, for the call log.
function callSummary(method, params) {
    const course = params.pVarCourseDtl || params.pVarDetails || '';
    const idx = attribute(course, 'Poll', 'IdX') || attribute(course, 'Cd', 'IdX');
    return idx ? method + ' question ' + idx : method;
}

const port_ = {};
for (const method of Object.keys(handlers)) {
    port_[method] = (args, callback, headers, req) => {
        const params = {};
        for (const name of parameterNames[method] || [])
            params[name] = decode(text(args && args[name]));
        // The call this request made (calls may be handled out of the order
        // they came in).
        const call = (req && req.standInCall) || state.calls[state.calls.length - 1];
        let reply = handlers[method](params, call);
        if (call.longToken)
            reply = withLongToken(reply, call.longToken);
        if (call.closeMark)
            reply = withCloseMark(reply);
        call.params = params;
        call.reply = reply;
        call.handled = ++state.handled;
        if (logCalls)
            process.stdout.write(`handled #${call.handled} ${callSummary(method, params)}\n`);
        return { [method + 'Result']: encode(reply) };
    };
}
const services = { WebVoting: { WebVotingSoap: port_ } };

// The SOAP server is attached to a server that never listens; the outer
// server below hands it every call that no fault mode takes.
const inner = http.createServer();
const soapServer = soap.listen(inner, '/service', services, wsdl);
soapServer.log = () => {};

// ---------------------------------------------------------------- faults

function envelope(body) {
    return '<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/">'
        + '<soap:Body>' + body + '</soap:Body></soap:Envelope>';
}

function takeMode(method) {
    for (let i = 0; i < state.modes.length; ++i) {
        const mode = state.modes[i];
        if (mode.method && mode.method !== method)
            continue;
        if (mode.count !== undefined) {
            mode.count -= 1;
            if (mode.count <= 0)
                state.modes.splice(i, 1);
        }
        return mode;
    }
    return null;
}

const pending = new Set();
// Calls held by "hold": each handles and answers its call when released.
let held = [];

function releaseHeld() {
    const waiting = held;
    held = [];
    for (const release of waiting)
        release();
    return waiting.length;
}

function faultReply(mode, method, res) {
    const ns = 'http://tallix.invalid/webvoting/';
    const wrapped = (result) => envelope(`<${method}Response xmlns="${ns}"><${method}Result>${result}</${method}Result></${method}Response>`);
    const send = (status, text) => {
        res.writeHead(status, { 'Content-Type': 'text/xml; charset=utf-8' });
        res.end(text);
    };
    switch (mode.name) {
    case 'hang':
        pending.add(res);
        return true;
    case 'close-after-headers':
        res.writeHead(200, { 'Content-Type': 'text/xml; charset=utf-8', 'Content-Length': '100000' });
        res.flushHeaders();
        setTimeout(() => res.socket && res.socket.destroy(), 20);
        return true;
    case 'refuse':
        res.socket.destroy();
        return true;
    case 'http401': send(401, 'Unauthorized'); return true;
    case 'http403': send(403, 'Forbidden'); return true;
    case 'http404': send(404, 'Not Found'); return true;
    case 'http500':
        send(500, envelope('<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Stand-in failure</faultstring></soap:Fault>'));
        return true;
    case 'bad-outer-xml': send(200, '<soap:Envelope><soap:Body><broken'); return true;
    case 'no-response-element': send(200, envelope('<Other xmlns="' + ns + '"/>')); return true;
    case 'empty-result': send(200, wrapped('')); return true;
    case 'bad-base64': send(200, wrapped('!!not*base64??')); return true;
    case 'bad-inner-xml': send(200, wrapped(encode('<Reply ID="x"'))); return true;
    case 'status-fail': send(200, wrapped(encode(fail('Stand-in refusal')))); return true;
    case 'status-fail-no-message': send(200, wrapped(encode(fail()))); return true;
    case 'redirect-reply':
        res.writeHead(302, { 'Content-Type': 'text/xml; charset=utf-8', Location: 'http://127.0.0.1:9/elsewhere?token=s3cret' });
        res.end(wrapped(encode('<Reply ID="WS0001"/>')));
        return true;
    case 'huge': {
        // Base64 of a reply document padded with blanks, written in pieces.
        res.writeHead(200, { 'Content-Type': 'text/xml; charset=utf-8' });
        const open = `<${method}Response xmlns="${ns}"><${method}Result>`;
        res.write(envelope(open + '\u0000').split('\u0000')[0]);
        const piece = Buffer.from(' '.repeat(3 << 18)).toString('base64'); // 1 MB
        for (let i = 0; i < 33; ++i)
            res.write(piece);
        res.end(envelope('\u0000' + `</${method}Result></${method}Response>`).split('\u0000')[1]);
        return true;
    }
    case 'cut-votes':
        send(200, wrapped(encode('<Votes><StudentVote Vote="B" IdX="1" StudentID="ann" Attempts="1"/><StudentVote Vote=')));
        return true;
    case 'not-xml': res.writeHead(200, { 'Content-Type': 'text/html' }); res.end('<!DOCTYPE html><html><body>Gateway</body></html>'); return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- control

function json(res, value) {
    res.writeHead(200, { 'Content-Type': 'application/json' });
    res.end(JSON.stringify(value));
}

function stateView() {
    return {
        sessions: [...state.sessions.values()].map((s) => ({
            id: s.id, course: s.course, open: s.open,
            questions: [...s.questions.entries()].map(([idx, q]) => ({ idx, open: q.open, ended: q.ended, announcement: q.announcement })),
            votes: [...s.votes.values()],
            totals: s.totals,
        })),
        instructors: [...state.instructors.entries()].map(([email, i]) => ({ email, FirstName: i.FirstName, courses: i.courses })),
        calls: state.calls.map((c) => ({ method: c.method, params: c.params, handled: c.handled, authorization: c.authorization, contentType: c.contentType, soapAction: c.soapAction })),
        modes: state.modes,
    };
}

function startStudents(count, interval) {
    if (students.timer)
        clearInterval(students.timer);
    students = { count, timer: null };
    if (count <= 0)
        return;
    students.timer = setInterval(() => {
        const open = openQuestion();
        if (!open)
            return;
        for (let n = 1; n <= count; ++n) {
            const id = 'web' + String(n).padStart(3, '0');
            const key = open.idx + '|' + id;
            const old = open.session.votes.get(key);
            // Most students vote once; a few change their mind later.
            if (old && Math.random() > 0.05)
                continue;
            if (!old && Math.random() > 0.3)
                continue;
            addVote(open.session, open.idx, id, 'ABCDE'[Math.floor(Math.random() * 5)]);
        }
    }, interval);
    students.timer.unref();
}

function control(url, res) {
    const q = url.searchParams;
    switch (url.pathname) {
    case '/control/state':
        return json(res, stateView());
    case '/control/reset':
        state = freshState();
        startStudents(0, 1000);
        return json(res, { ok: true });
    case '/control/mode':
        if ((q.get('name') || 'normal') === 'normal')
            state.modes = q.get('method') ? state.modes.filter((m) => m.method !== q.get('method')) : [];
        else
            state.modes.push({
                name: q.get('name'),
                method: q.get('method') || '',
                count: q.get('count') ? Number(q.get('count')) : undefined,
                delay: Number(q.get('delay') || '3000'),
                spread: Number(q.get('spread') || '0'),
                token: q.get('token') || 'comment',
                bytes: Number(q.get('bytes') || String(1 << 20)),
            });
        for (const r of pending)
            r.socket && r.socket.destroy();
        pending.clear();
        releaseHeld();
        return json(res, { ok: true, modes: state.modes });
    case '/control/release':
        return json(res, { ok: true, released: releaseHeld() });
    case '/control/vote': {
        const open = openQuestion();
        const session = open ? open.session : [...state.sessions.values()].pop();
        const idx = q.get('idx') ? Number(q.get('idx')) : (open ? open.idx : 1);
        if (!session)
            return json(res, { ok: false, error: 'no session' });
        const attempts = q.get('attempts') ? q.get('attempts') : undefined;
        return json(res, { ok: true, vote: addVote(session, idx, q.get('student') || 'web001', q.get('vote') || 'A', attempts) });
    }
    case '/control/students':
        startStudents(Number(q.get('count') || '0'), Number(q.get('interval') || '1000'));
        return json(res, { ok: true });
    case '/control/instructor':
        state.instructors.set((q.get('email') || '').toLowerCase(), {
            password: q.get('password') || '',
            FirstName: q.get('first') || 'Ada', MiddleName: q.get('middle') || '', LastName: q.get('last') || 'Lovelace',
            courses: q.get('course') ? [{ CourseName: q.get('course'), Zip: q.get('zip') || '12345', UnivName: q.get('univ') || 'Stand-in University', Enabled: 'True' }] : [],
        });
        return json(res, { ok: true });
    default:
        res.writeHead(404);
        res.end();
    }
}

// ---------------------------------------------------------------- outer server

const tlsAt = process.argv.indexOf('--tls');
const tls = tlsAt >= 0 ? { cert: fs.readFileSync(process.argv[tlsAt + 1]), key: fs.readFileSync(process.argv[tlsAt + 2]) } : null;
const handler = (req, res) => {
    const url = new URL(req.url, 'http://' + host);
    if (url.pathname.startsWith('/control/'))
        return control(url, res);
    if (url.pathname !== '/service')
        return inner.emit('request', req, res);
    if (req.method !== 'POST')
        return inner.emit('request', req, res);
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
        req.body = Buffer.concat(chunks);
        const text = req.body.toString('utf8');
        const match = /<(?:\w+:)?Body[^>]*>\s*<(?:\w+:)?(\w+)/.exec(text);
        const method = match ? match[1] : '';
        req.standInCall = {
            method,
            authorization: req.headers.authorization || '',
            contentType: req.headers['content-type'] || '',
            soapAction: req.headers.soapaction === undefined ? null : req.headers.soapaction,
        };
        state.calls.push(req.standInCall);
        if (logCalls)
            process.stdout.write(`arrived ${method}\n`);
        if (basicAuth && req.headers.authorization !== 'Basic ' + Buffer.from(basicAuth).toString('base64')) {
            res.writeHead(401, { 'WWW-Authenticate': 'Basic realm="stand-in"' });
            return res.end();
        }
        const mode = takeMode(method);
        if (mode && mode.name === 'delay')
            return setTimeout(() => soapServer._requestListener(req, res), mode.delay + Math.random() * mode.spread);
        if (mode && mode.name === 'hold') {
            held.push(() => {
                if (req.headers.soapaction === undefined)
                    req.headers.soapaction = '"http://tallix.invalid/webvoting/' + method + '"';
                if (!res.writableEnded && !res.destroyed)
                    soapServer._requestListener(req, res);
            });
            return;
        }
        if (mode && mode.name === 'reopen')
            req.standInCall.reopen = true;
        if (mode && mode.name === 'close-mark')
            req.standInCall.closeMark = true;
        if (mode && mode.name === 'long-token') {
            const pad = { token: mode.token, bytes: mode.bytes };
            req.standInCall.longToken = pad;
            const result = new RegExp(`(<(?:\\w+:)?${method}Result>)([^<]*)(</)`);
            const padded = (body) => typeof body !== 'string' ? body : pad.token === 'cdata'
                ? body.replace(result, (all, open, text, close) => open + longToken('cdata', pad.bytes, text) + close)
                : body.replace(/(<(?:\w+:)?Body[^>]*>)/, (all, open) => open + longToken(pad.token, pad.bytes));
            const [write, end] = [res.write.bind(res), res.end.bind(res)];
            res.write = (body, ...rest) => write(padded(body), ...rest);
            res.end = (body, ...rest) => end(padded(body), ...rest);
        }
        if (mode && mode.name === 'late') {
            // Handled now, answered never: the reply is dropped and the
            // connection held until the mode changes.
            res.writeHead = () => res;
            res.write = () => true;
            res.end = () => res;
            pending.add(res);
        }
        if (mode && faultReply(mode, method, res))
            return;
        // node-soap wants a SOAPAction header to pick the operation; the
        // client sends none, so the method is named by the body's element.
        if (req.headers.soapaction === undefined)
            req.headers.soapaction = '"http://tallix.invalid/webvoting/' + method + '"';
        soapServer._requestListener(req, res);
    });
};
// With --tls the same service over https (the tests' own certificate).
const server = tls ? https.createServer(tls, handler) : http.createServer(handler);

server.listen(port, host, () => {
    process.stdout.write('listening ' + server.address().port + '\n');
    startStudents(Number(option('students', '0')), Number(option('interval', '1500')));
});

process.on('SIGTERM', () => process.exit(0));
process.on('SIGINT', () => process.exit(0));
// Ends with the process that started it (a test) when its stdin closes.
if (process.argv.includes('--exit-with-stdin')) {
    process.stdin.on('end', () => process.exit(0));
    process.stdin.resume();
}
