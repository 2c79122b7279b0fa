// The room page's functions that the IM client calls through the browser
// host, and the calls the page makes back through qvclient.uiapp.
var room = { ready: false, active: true, formula: '' };

function nowText() {
  var d = new Date();
  function two(n) { return (n < 10 ? '0' : '') + n; }
  return two(d.getHours()) + ':' + two(d.getMinutes()) + ':' + two(d.getSeconds());
}

// A message's room HTML (the client's conversion of its markup) as the room
// shows it: the elements and plain attributes of that conversion, built
// here anew, so that nothing of a peer's text runs as script; a stock or
// address link calls the page's own function with its text, and a
// picture's id is the one the client later names to fill it.
var roomElements = { FONT: 1, B: 1, I: 1, U: 1, S: 1, STRONG: 1, EM: 1, SPAN: 1, P: 1, BR: 1, DIV: 1, IMG: 1, A: 1 };
var roomAttributes = { face: 1, size: 1, color: 1, type: 1, src: 1, alt: 1, width: 1, height: 1, title: 1 };
var roomDropped = { SCRIPT: 1, STYLE: 1, IFRAME: 1, OBJECT: 1, EMBED: 1, TEMPLATE: 1, NOSCRIPT: 1 };
function roomClick(script) {
  var m = /^(OnClickStock|OnClickUrl)\('((?:[^'\\]|\\.)*)'\)$/.exec(script || '');
  if (!m) return null;
  var arg = m[2].replace(/\\u([0-9a-fA-F]{4})/g, function (s, h) { return String.fromCharCode(parseInt(h, 16)); });
  return { call: m[1], arg: arg };
}
function roomNodes(from, to) {
  for (var n = from.firstChild; n; n = n.nextSibling) {
    if (n.nodeType === 3) { to.appendChild(document.createTextNode(n.nodeValue)); continue; }
    if (n.nodeType !== 1) continue;
    var tag = n.nodeName.toUpperCase();
    if (roomDropped[tag]) continue;
    if (!roomElements[tag]) { roomNodes(n, to); continue; }
    var e = document.createElement(tag);
    for (var i = 0; i < n.attributes.length; ++i) {
      var a = n.attributes[i], name = a.name.toLowerCase();
      if (!roomAttributes[name]) continue;
      if (name === 'src' && /^\s*(javascript|vbscript):/i.test(a.value)) continue;
      e.setAttribute(name, a.value);
    }
    if (tag === 'IMG' && n.getAttribute('id')) e.id = 'img-' + n.getAttribute('id');
    if (tag === 'A') {
      var click = roomClick(n.getAttribute('onclick'));
      e.setAttribute('href', '#');
      e.addEventListener('click', (function (c) {
        return function (event) { event.preventDefault(); if (c && window[c.call]) window[c.call](c.arg); };
      })(click));
    }
    roomNodes(n, e);
    to.appendChild(e);
  }
}
function roomHtml(html) {
  var doc = new DOMParser().parseFromString('<!DOCTYPE html><body>' + (html || ''), 'text/html');
  var out = document.createDocumentFragment();
  roomNodes(doc.body, out);
  return out;
}

// One line of the room: who said it, what (a text, or nodes), and when
// (the client's time text; now for the page's own notices).
function addLine(kind, who, content, at) {
  var box = document.getElementById('messages');
  var p = document.createElement('div');
  p.className = 'msg ' + kind;
  if (who) { var w = document.createElement('span'); w.className = 'who'; w.textContent = who; p.appendChild(w); }
  var t = document.createElement('span'); t.className = 'text';
  if (typeof content === 'string') t.textContent = content; else t.appendChild(content);
  p.appendChild(t);
  var when = document.createElement('span'); when.className = 'at'; when.textContent = at === undefined ? nowText() : at;
  p.appendChild(when);
  box.appendChild(p);
  box.scrollTop = box.scrollHeight;
  return p;
}
function setText(id, text) { var e = document.getElementById(id); if (e) e.textContent = text; }
function uiapp() { return window.qvclient && qvclient.uiapp ? qvclient.uiapp : null; }

// The audience count comes from the client's web call (UpdateAudienceNumber);
// asked when the room is ready, whenever its host or an operator comes or
// goes, and every half minute for the listeners nobody announces.
function askAudience() { if (uiapp()) uiapp().GetAudienceNumber(); }
function RoomReady() { room.ready = true; document.body.setAttribute('data-ready', '1');
  if (uiapp()) uiapp().InitializeCompleted();
  askAudience();
  if (!room.audienceTimer) room.audienceTimer = setInterval(askAudience, 30000); }
function StartLive() { var e = document.getElementById('live'); e.className = 'live on'; e.textContent = '直播中'; }
function EndLive() { var e = document.getElementById('live'); e.className = 'live'; e.textContent = '未开播'; }
function SelectStock(code, name, market) { setText('stock', (name || '') + ' ' + (code || '')); }
// The stock the room follows: its code or name; the commodity id and the
// chart kind that come with it are the client's, not shown.
function SwitchStockFigures(tag, stock, id, chart) { setText('stock', stock || ''); }
// The client's messages (129: time, room HTML; 132: sender, time, room HTML).
function InsertExpertMsg(at, html) { addLine('expert', '', roomHtml(html), at); }
function InsertImage(id, src) { var p = addLine('expert', '', ''); var i = document.createElement('img');
  i.id = 'img-' + id; i.src = src; p.appendChild(i); }
function UpdateImage(id, src) { var i = document.getElementById('img-' + id); if (i && i.nodeName === 'IMG') i.src = src; }
function InsertPublicMsg(who, at, html) { addLine('public', who, roomHtml(html), at); }
function InsertQuestion(who, text) { addLine('question', who, '问：' + text); }
function InsertAnswer(text, isPublic) { addLine('answer', '', '答：' + text + (isPublic ? '' : '（私）')); }
function ExpertJoinIn() { addLine('notice', '', '主持人进入了房间'); askAudience(); }
function ExpertLeft() { addLine('notice', '', '主持人离开了房间'); askAudience(); }
function OperatorJoinIn() { addLine('notice', '', '管理员进入了房间'); askAudience(); }
function OperatorLeft() { addLine('notice', '', '管理员离开了房间'); askAudience(); }
function BeKicked(who) { addLine('notice', '', (who || '您') + ' 被请出了房间'); }
function BeAddtoBlackList(who) { addLine('notice', '', (who || '您') + ' 被加入了黑名单'); }
function OnClickStock() {}
function OnClickUrl() {}
function Active(on) { room.active = !!on; }
function SearchStockResult(list) { setText('search', list); }
function UpdateAudienceNumber(n) { setText('audience', '在线 ' + n + ' 人'); }
function UpdateExpertIcon(src) { var i = document.getElementById('expert-icon'); if (i) i.src = src; }
function UpdateWindowSize(w, h) { document.body.style.minWidth = w + 'px'; }
function SwitchFormulaCB(name) { room.formula = name; setText('formula', name); }

function sendPublic() {
  var input = document.getElementById('say');
  if (!input.value || !uiapp()) return;
  uiapp().SendPublicMessage(input.value);
  input.value = '';
}

// Shares of the room through the terminal: to the forum, whose page is the
// terminal's tool box (category 8, item 1 of its main tab) given the room's
// title and stock; to the microblog, the page of the room's host (the
// query's "userid", else the microblog's home page).
function queryValue(key) {
  var m = location.search.match(new RegExp('[?&]' + key + '=([^&]*)'));
  return m ? decodeURIComponent(m[1]) : '';
}
function roomShareText() {
  var title = document.getElementById('room-title').textContent;
  var stock = document.getElementById('stock').textContent;
  // The terminal splits the shared texts at "#".
  return (stock ? title + ' ' + stock : title).replace(/#/g, ' ');
}
function shareToGuba() { if (uiapp()) uiapp().ToGuba('8', '1', roomShareText()); }
function shareToWeibo() {
  if (uiapp()) uiapp().ToWeibo(roomShareText(), queryValue('username'), queryValue('userid') || '0');
}
