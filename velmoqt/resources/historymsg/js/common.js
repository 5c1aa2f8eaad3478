// What the history pages share: their texts by language, the client's channel object, keyword
// highlighting over text nodes, sizes and file icons. Message text always goes in as text.
var HP = (function () {
  "use strict";
  var SOURCE = "zh-hans";

  function tableName(code) {
    if (code === "zh-hk") { return "zh-hant"; }
    if (code === "en-us") { return "en"; }
    return SOURCE;
  }

  function table(code) {
    var name = tableName(code);
    if (name === "en") { return window.LANG_EN || {}; }
    if (name === "zh-hant") { return window.LANG_ZH_HANT || {}; }
    return window.LANG_ZH_HANS || {};
  }

  // The text of key in the page's language; the key itself when the table lacks it.
  function tr(key, code) {
    var t = table(code);
    return Object.prototype.hasOwnProperty.call(t, key) ? t[key] : key;
  }

  var api = { channel: null, lang: "zh-cn" };

  api.tr = function (key) { return tr(key, api.lang); };
  api.trIn = tr;

  // Opens the web channel and takes "HistoryMsgObj"; then runs ready.
  api.connect = function (ready) {
    if (typeof QWebChannel === "undefined" || typeof qt === "undefined") { return; }
    new QWebChannel(qt.webChannelTransport, function (channel) {
      api.channel = channel.objects.HistoryMsgObj;
      if (ready) { ready(); }
    });
  };

  // Sends one page event; data goes as text (objects as JSON).
  api.send = function (event, data) {
    if (!api.channel) { return; }
    var text = data === undefined || data === null ? "" : (typeof data === "string" ? data : JSON.stringify(data));
    api.channel.HandleJsEvent(event, text);
  };

  // Keyword highlighting: each matching run of a text node is wrapped in <mark>; the original
  // node is kept so that unhighlight puts the page back exactly as it was.
  var marked = [];

  function escapeRegExp(s) { return s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&"); }

  api.unhighlight = function () {
    for (var i = marked.length - 1; i >= 0; i--) {
      var m = marked[i];
      var first = m.parts[0];
      if (first.parentNode) {
        first.parentNode.insertBefore(m.original, first);
        for (var j = 0; j < m.parts.length; j++) {
          if (m.parts[j].parentNode) { m.parts[j].parentNode.removeChild(m.parts[j]); }
        }
      }
    }
    marked = [];
  };

  // Highlights keywords in the text under each element of roots; keywords that name a sender
  // ("发送人:") and empty ones are skipped.
  api.highlight = function (roots, keywords) {
    var words = [];
    (keywords || []).forEach(function (k) {
      if (typeof k === "string" && k.length > 0 && k.indexOf("发送人:") !== 0) { words.push(k); }
    });
    if (words.length === 0) { return 0; }
    words.sort(function (a, b) { return b.length - a.length; });
    var pattern = new RegExp(words.map(escapeRegExp).join("|"), "gi");
    var count = 0;
    Array.prototype.forEach.call(roots || [], function (root) {
      if (!root) { return; }
      var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT, null, false);
      var nodes = [];
      for (var n = walker.nextNode(); n; n = walker.nextNode()) {
        if (n.parentNode && n.parentNode.nodeName !== "MARK" && n.parentNode.nodeName !== "SCRIPT") { nodes.push(n); }
      }
      nodes.forEach(function (node) {
        var text = node.nodeValue;
        pattern.lastIndex = 0;
        var match, last = 0, parts = [];
        while ((match = pattern.exec(text)) !== null) {
          if (match[0].length === 0) { pattern.lastIndex++; continue; }
          if (match.index > last) { parts.push(document.createTextNode(text.slice(last, match.index))); }
          var mark = document.createElement("mark");
          mark.textContent = match[0];
          parts.push(mark);
          last = match.index + match[0].length;
          count++;
        }
        if (parts.length === 0) { return; }
        if (last < text.length) { parts.push(document.createTextNode(text.slice(last))); }
        var parent = node.parentNode;
        parts.forEach(function (p) { parent.insertBefore(p, node); });
        parent.removeChild(node);
        marked.push({ original: node, parts: parts });
      });
    });
    return count;
  };

  api.markCount = function () { return document.querySelectorAll("mark").length; };

  // The client's one size text (its chat shows the same): whole bytes below 1 KB ("660B"), else two
  // decimals of KB, MB or GB in steps of 1024 ("1.50KB"), the unit chosen by whole divisions.
  api.formatSize = function (bytes) {
    var b = Math.max(0, Math.floor(Number(bytes) || 0));
    var units = ["B", "KB", "MB", "GB"], unit = 0, quotient = b, value = b;
    while (unit < 3 && Math.floor(quotient / 1024) > 0) {
      quotient = Math.floor(quotient / 1024);
      value /= 1024;
      unit++;
    }
    return unit === 0 ? b + "B" : value.toFixed(2) + units[unit];
  };

  var ICONS = {
    word: ["doc", "docx", "wps", "rtf"], xls: ["xls", "xlsx"], ppt: ["ppt", "pptx"], pdf: ["pdf"], txt: ["txt"],
    exe: ["exe", "msi"], ios: ["ipa", "dmg"], android: ["apk"],
    img: ["bmp", "jpeg", "gif", "png", "psd", "pcx", "jpg", "tif"],
    video: ["asf", "wmv", "rm", "rmvb", "mp4", "avi", "mpg", "flv", "mkv", "3gp", "swf", "mpeg", "vob", "dat", "mov", "asx"],
    audio: ["wma", "mp1", "mp2", "mp3", "wav", "mid", "aif", "svx", "snd", "voc", "amr", "mlv", "mpe", "m4a", "ogg"],
    zip: ["rar", "zip", "tar", "cab", "jar", "lz4", "iso", "arj", "gzip", "bz2", "7z", "gz", "tgz"]
  };

  // The icon group of a file name by its extension as written ("default" for the rest).
  api.iconGroup = function (name) {
    if (!name) { return "default"; }
    var dot = name.lastIndexOf(".");
    if (dot < 0 || (dot === 0 && name.indexOf(".", 1) < 0)) { return "default"; }
    var ext = name.slice(dot + 1);
    for (var group in ICONS) {
      if (ICONS[group].indexOf(ext) >= 0) { return group; }
    }
    return "default";
  };

  // An element with a class and a text (never markup).
  api.el = function (tag, cls, text) {
    var e = document.createElement(tag);
    if (cls) { e.className = cls; }
    if (text !== undefined && text !== null) { e.textContent = String(text); }
    return e;
  };

  return api;
}());
