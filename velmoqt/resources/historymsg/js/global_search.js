// Search over all sessions: the sessions with matching messages and the matching files.
(function () {
  "use strict";
  var PAGE_STEP = 20;
  var TYPE_DELAY_MS = 500;
  var CLICK_DELAY_MS = 300;
  var loadedAt = new Date();

  function two(n) { return (n < 10 ? "0" : "") + n; }

  // A message time against the moment the page was loaded (or nowMs), by calendar days in local
  // time: yesterday is the day before today's midnight, whatever the hours between.
  function formatTime(ms, nowMs) {
    var t = Number(ms);
    if (!isFinite(t) || t <= 0) { return ""; }
    var now = nowMs === undefined ? loadedAt : new Date(Number(nowMs));
    var d = new Date(t);
    var hm = two(d.getHours()) + ":" + two(d.getMinutes());
    if (d.getFullYear() !== now.getFullYear()) {
      return d.getFullYear() + "-" + (d.getMonth() + 1) + "-" + d.getDate() + " " + hm;
    }
    var today = new Date(now.getFullYear(), now.getMonth(), now.getDate()).getTime();
    var yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1).getTime();
    if (t >= today) { return hm; }
    if (t >= yesterday) { return HP.tr("昨天 ") + " " + hm; }
    return (d.getMonth() + 1) + "-" + d.getDate() + " " + hm;
  }

  function segmentsText(segments) {
    return (segments || []).map(function (s) { return s && s.txt !== undefined ? String(s.txt) : ""; }).join("");
  }

  function plainSegments(m) {
    var text = m.text || [];
    return text.length ? text : ((m.others || {}).simplified || []);
  }

  // The first text segment that is not a picture, an emoticon or a lone line break.
  function previewOf(segments) {
    for (var i = 0; i < (segments || []).length; i++) {
      var s = segments[i];
      if (!s || s.img !== undefined || s.em !== undefined || s.txt === undefined || s.txt === "\n") { continue; }
      return String(s.txt);
    }
    return null;
  }

  var clickTimer = null;
  var typeTimer = null;

  var vm = new Vue({
    el: "#app",
    data: {
      lang: "zh-cn", text: "", keyword: "", tab: 1, searching: false, users: {}, ourGid: "", avatarPath: "",
      sessions: [], current: null, msgPage: PAGE_STEP, files: [], filePage: PAGE_STEP
    },
    computed: {
      shownMsgs: function () { return this.current ? (this.current.lists || []).slice(0, this.msgPage) : []; },
      shownFiles: function () { return this.files.slice(0, this.filePage); }
    },
    methods: {
      T: function (key) { return HP.trIn(key, this.lang); },
      size: HP.formatSize,
      iconGroup: HP.iconGroup,
      formatTime: formatTime,
      send: function (event, data) { HP.send(event, data); },
      user: function (gid) { return this.users[String(gid)] || null; },
      userName: function (gid) {
        var u = this.user(gid);
        return u ? (u.name || u.account || "") : "";
      },
      gender: function (gid) { var u = this.user(gid); return u && Number(u.gender) === 1 ? "female" : "male"; },
      otherGid: function (s) {
        var ids = String(s.sessionId || "").split("-");
        var ours = String(this.ourGid);
        return ids[0] === ours ? ids[1] : ids[0];
      },
      otherGender: function (s) { return this.gender(this.otherGid(s)); },
      sessionName: function (s) { return s.title ? s.title : this.userName(this.otherGid(s)); },
      fileSrc: function (name) { return "file://" + encodeURI(this.avatarPath + "/" + name).replace(/#/g, "%23").replace(/\?/g, "%3F"); },
      sessionAvatar: function (s) {
        if (Number(s.type) === 1) {
          var id = s.sessionId;
          try { id = decodeURIComponent(s.sessionId); } catch (e) { id = s.sessionId; }
          return this.fileSrc(id);
        }
        return this.fileSrc(this.otherGid(s));
      },
      userAvatar: function (gid) { return this.fileSrc(String(gid)); },
      avatarFailed: function (e, kind) {
        var fallback = "img/" + kind + ".png";
        if (e.target.getAttribute("src") !== fallback) { e.target.setAttribute("src", fallback); }
      },
      summary: function (s) {
        var n = (s.lists || []).length;
        if (n > 999) { return this.T("999+条相关消息"); }
        if (n >= 2) { return n + this.T("条相关消息"); }
        if (n === 1) {
          var m = s.lists[0];
          var p = previewOf(m.text);
          if (p === null) { p = previewOf((m.others || {}).simplified); }
          return p || "";
        }
        return "";
      },
      msgText: function (m) { return segmentsText(plainSegments(m)); },
      highlightLater: function (ms) {
        var self = this;
        setTimeout(function () {
          HP.unhighlight();
          var n = HP.highlight(Array.prototype.slice.call(document.querySelectorAll(".hl")), [self.keyword]);
          window.lastHighlight = { count: n, keyword: self.keyword };
        }, ms);
      },
      clearLists: function () {
        HP.unhighlight();
        this.sessions = [];
        this.current = null;
        this.files = [];
      },
      startSearch: function (keyword) {
        HP.unhighlight();
        this.keyword = keyword;
        this.searching = true;
        HP.send("searchGlobalKeyword", keyword);
      },
      onInput: function () {
        var self = this;
        if (typeTimer) { clearTimeout(typeTimer); typeTimer = null; }
        var trimmed = this.text.trim();
        if (!trimmed) {
          this.text = "";
          this.clearLists();
          this.searching = false;
          return;
        }
        this.clearLists();
        typeTimer = setTimeout(function () { typeTimer = null; self.startSearch(self.text.trim()); }, TYPE_DELAY_MS);
      },
      choose: function (s) {
        HP.unhighlight();
        this.current = s;
        this.msgPage = Math.min(PAGE_STEP, (s.lists || []).length) || PAGE_STEP;
        var self = this;
        this.$nextTick(function () { if (self.$refs.msgs) { self.$refs.msgs.scrollTop = 0; } });
        this.highlightLater(30);
      },
      switchTab: function (t) {
        this.tab = t;
        if (t === 2) { this.highlightLater(50); }
      },
      openLater: function (m) {
        var s = this.current;
        if (clickTimer) { clearTimeout(clickTimer); }
        clickTimer = setTimeout(function () {
          clickTimer = null;
          HP.send("openMsgRecordWnd", { sessionId: s.sessionId, msgId: m.msgId });
        }, CLICK_DELAY_MS);
      },
      grow: function (el, count, total, threshold) {
        if (count >= total || el.scrollTop + el.clientHeight < el.scrollHeight * threshold) { return count; }
        this.highlightLater(400);
        return Math.min(count + PAGE_STEP, total);
      },
      onMsgScroll: function () {
        if (this.current) {
          HP.unhighlight();
          this.msgPage = this.grow(this.$refs.msgs, this.msgPage, (this.current.lists || []).length, 0.7);
        }
      },
      onFileScroll: function () {
        HP.unhighlight();
        this.filePage = this.grow(this.$refs.files, this.filePage, this.files.length, 0.4);
      },
      download: function (f) {
        HP.send("gsDownloadFile", { sessionId: f.sessionId, msgId: f.msgId });
        Vue.set(f, "fileState", 5);
      },
      cancel: function (f) {
        HP.send("gsCancelDownloadFile", { sessionId: f.sessionId, msgId: f.msgId });
        Vue.set(f, "fileState", 12);
        Vue.set(f, "isDownloading", false);
        Vue.set(f, "progress", 0);
      }
    }
  });
  window.vm = vm;

  // --- called by the client
  window.setLanguage = function (code) {
    vm.lang = String(code || "");
    HP.lang = vm.lang;
    document.body.classList.remove("hidden");
  };
  window.resetPage = function () {
    vm.clearLists();
    vm.text = "";
    vm.keyword = "";
    vm.searching = false;
  };
  window.setGlobalSearchKeyword = function (keyword) {
    var trimmed = String(keyword || "").trim();
    if (!trimmed) { return; }
    vm.text = String(keyword);
    vm.startSearch(trimmed);
  };
  window.updateGlobalResults = function (json) {
    HP.unhighlight();
    json = json || {};
    vm.users = json.users || {};
    vm.ourGid = json.ourGid === undefined ? "" : String(json.ourGid);
    vm.avatarPath = json.avatarPath || "";
    if (json.keyword !== undefined) { vm.keyword = String(json.keyword); }
    vm.files = (json.files || []).slice();
    vm.filePage = PAGE_STEP;
    var sessions = (json.msgs || []).slice();
    function first(s) { return Number(((s.lists || [])[0] || {}).sendTime) || 0; }
    sessions.sort(function (a, b) { return first(b) - first(a); });
    vm.sessions = sessions;
    vm.current = null;
    vm.searching = false;
    setTimeout(function () { if (vm.$refs.files) { vm.$refs.files.scrollTop = 0; } }, 30);
    setTimeout(function () { if (vm.sessions.length) { vm.choose(vm.sessions[0]); } }, 30);
    vm.highlightLater(50);
  };
  window.updateFileState = function (msgId, state) {
    vm.files.forEach(function (f) {
      if (Number(f.msgId) === Number(msgId)) {
        Vue.set(f, "fileState", Number(state));
        Vue.set(f, "isDownloading", Number(state) === 5);
      }
    });
  };
  window.updateDownloadState = function (json) {
    vm.files.forEach(function (f) {
      if (json && f.id === json.fileId) {
        Vue.set(f, "progress", Number(json.progress) || 0);
        Vue.set(f, "speedSize", json.speedSize || "");
      }
    });
  };

  HP.connect(function () { HP.send("webPageReady", ""); });
}());
