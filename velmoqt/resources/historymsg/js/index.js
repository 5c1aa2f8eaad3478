// The history of one session: messages (the client's full list or search results), files and
// images, with a search box of keyword and sender tags.
(function () {
  "use strict";
  var CLICK_DELAY_MS = 300;
  var HIGHLIGHT_DELAY_MS = 30;
  var MAX_SENDERS = 10;

  function dayOf(sendTime) { return String(sendTime || "").split("T")[0]; }

  // Groups items by day (newest day first), each day ordered by order.
  function byDay(items, order) {
    var days = {};
    items.forEach(function (item) {
      var d = dayOf(item.sendTime);
      (days[d] = days[d] || []).push(item);
    });
    return Object.keys(days).sort().reverse().map(function (d) {
      return { day: d, items: order ? days[d].sort(order) : days[d] };
    });
  }

  function byIdDesc(a, b) { return Number(b.msgId) - Number(a.msgId); }

  var clickTimer = null;

  function clickLater(fn) {
    if (clickTimer) { clearTimeout(clickTimer); }
    clickTimer = setTimeout(function () { clickTimer = null; fn(); }, CLICK_DELAY_MS);
  }

  function cancelClick() {
    if (clickTimer) { clearTimeout(clickTimer); clickTimer = null; }
  }

  function fileUrl(path) {
    if (!path) { return ""; }
    return "file://" + encodeURI(path.charAt(0) === "/" ? path : "/" + path).replace(/#/g, "%23").replace(/\?/g, "%3F");
  }

  // One message as elements: its title line and what its type shows, all as text.
  function renderMsg(msg) {
    var el = HP.el("div", "msg");
    el.setAttribute("data-msgid", String(msg.msgId));
    el.appendChild(HP.el("div", "title", msg.title || ""));
    var body = HP.el("div", "body hl");
    var type = Number(msg.msgType);
    if (type === 0 || type === 10) {
      body.textContent = msg.contentString || "";
    } else if (type === 12) {
      body.appendChild(HP.el("div", "text", msg.contentString || ""));
      (msg.list || []).slice(0, 3).forEach(function (entry) {
        var row = HP.el("div", "record");
        row.appendChild(HP.el("div", "rtitle", entry.title || ""));
        var texts = ((entry.content || {}).text || []).map(function (s) { return s.txt || ""; }).join("");
        row.appendChild(HP.el("div", "rtext", texts));
        body.appendChild(row);
      });
    } else if (type === 1 || type === 16) {
      (msg.text || []).forEach(function (seg) {
        if (seg.img) {
          var img = document.createElement("img");
          img.className = "msgimg";
          var w = Number(seg.img.width) || 0, h = Number(seg.img.height) || 0;
          if (w > 180 || h > 180) { img.style.maxWidth = "320px"; img.style.maxHeight = "200px"; }
          img.src = fileUrl(msg.filePath);
          img.addEventListener("dblclick", function (e) {
            e.stopPropagation();
            cancelClick();
            HP.send("openImageView", msg);
          });
          body.appendChild(img);
        } else if (seg.txt !== undefined) {
          body.appendChild(HP.el("span", "text", seg.txt));
        }
      });
    }
    el.appendChild(body);
    el.msg = msg;
    return el;
  }

  var vm = new Vue({
    el: "#app",
    data: {
      lang: "zh-cn", tab: 1, text: "", keywords: [], tags: [], sender: null, users: [], expanded: false,
      isGroup: false, loading: true, msgCount: 0, totalShown: false, filesAll: null, files: [], imgDays: [],
      imgsLoaded: false
    },
    computed: {
      shownUsers: function () { return this.expanded ? this.users : this.users.slice(0, MAX_SENDERS); }
    },
    methods: {
      T: function (key) { return HP.trIn(key, this.lang); },
      tabTitle: function (t) { return this.T(t === 1 ? "消息" : t === 2 ? "文件" : "图片"); },
      size: HP.formatSize,
      iconGroup: HP.iconGroup,
      fileUrl: fileUrl,
      send: function (event, data) { HP.send(event, data); },
      showTotal: function (on) {
        this.totalShown = on;
        HP.send("showTotalMsgViewWndState", on ? "1" : "0");
      },
      senderTagPrefix: function () { return this.T("发送人") + ":"; },
      clearMsgs: function () {
        HP.unhighlight();
        this.$refs.msgList.textContent = "";
        this.msgCount = 0;
      },
      rehighlight: function () {
        var self = this;
        setTimeout(function () {
          HP.unhighlight();
          var n = HP.highlight(Array.prototype.slice.call(document.querySelectorAll("#msgList .body, #filePane .hl")), self.keywords);
          window.lastHighlight = { count: n, keywords: self.keywords.slice() };
        }, HIGHLIGHT_DELAY_MS);
      },
      onInput: function () {
        if (this.isGroup && this.text && !this.sender) {
          HP.send("searchUserByName", this.text);
          this.showTotal(false);
        }
        if (this.tab === 1 && !this.sender && this.keywords.length === 0) {
          this.clearMsgs();
          this.showTotal(false);
        }
      },
      onKeypress: function (e) {
        var code = e.which || e.keyCode;
        if (code === 13 || code === 44) {
          e.preventDefault();
          this.commit(false);
        }
      },
      onKeydown: function (e) {
        var code = e.which || e.keyCode;
        if ((code === 8 || code === 46) && this.text === "" && this.tags.length) {
          e.preventDefault();
          this.removeLastTag();
        }
      },
      // The typed text becomes a keyword tag (chosen from the suggestions, or Enter and comma when
      // no sender suggestions stand in the way).
      commit: function (chosen) {
        var text = this.text;
        if (!text) { return; }
        if (!chosen && !this.sender && this.users.length > 0) { return; }
        HP.unhighlight();
        this.keywords.push(text.toLowerCase());
        this.tags.push({ kind: "key", label: this.T("聊天记录") + ":" + text });
        this.text = "";
        this.users = [];
        this.search();
      },
      chooseSender: function (user) {
        HP.unhighlight();
        this.text = "";
        this.sender = user;
        this.tags.push({ kind: "sender", label: this.senderTagPrefix() + (user.showName || "") });
        this.users = [];
        this.search();
      },
      removeLastTag: function () {
        HP.unhighlight();
        var tag = this.tags.pop();
        if (tag.label.indexOf(this.senderTagPrefix()) === 0) {
          this.sender = null;
        } else {
          this.keywords.pop();
        }
        if (this.sender || this.keywords.length) {
          this.search();
        } else {
          this.resetInput();
        }
      },
      search: function () {
        if (this.tab === 1) {
          if (this.sender && this.keywords.length) {
            var item = JSON.parse(JSON.stringify(this.sender));
            item.args = this.keywords.slice();
            HP.send("searchMsgBySenderAndKeys", item);
          } else if (this.sender) {
            HP.send("searchMsgBySender", this.sender);
          } else if (this.keywords.length) {
            HP.send("searchMessage", { args: this.keywords.slice() });
          }
        } else if (this.tab === 2) {
          this.filterFiles();
        }
        this.rehighlight();
      },
      filterFiles: function () {
        var keys = this.keywords, sender = this.sender;
        var all = (this.filesAll && this.filesAll.files) || [];
        this.files = all.filter(function (f) {
          var name = String(f.name || "").toLowerCase();
          var ok = keys.every(function (k) { return name.indexOf(k) >= 0; });
          return ok && (!sender || Number(f.sender) === Number(sender.gid));
        });
      },
      resetInput: function () {
        HP.unhighlight();
        this.users = [];
        this.sender = null;
        this.keywords = [];
        this.tags = [];
        this.text = "";
        this.expanded = false;
        if (this.tab === 1) {
          this.clearMsgs();
          this.showTotal(true);
        } else {
          this.showTotal(false);
          if (this.tab === 2) { this.filterFiles(); }
          if (this.tab === 3) { this.loading = !this.imgsLoaded; }
        }
      },
      switchTab: function (t) {
        this.tab = t;
        this.resetInput();
      },
      download: function (f) {
        HP.send("downloadFile", String(f.msgId));
        f.fileState = 5;
      },
      cancel: function (f) {
        HP.send("cancelDownloadFile", String(f.msgId));
        f.fileState = 12;
        f.isDownloading = false;
      }
    }
  });
  window.vm = vm;
  // One listener for every message: a click opens the message a moment later.
  vm.$refs.msgList.addEventListener("click", function (e) {
    for (var n = e.target; n && n !== vm.$refs.msgList; n = n.parentNode) {
      if (n.msg) {
        var msg = n.msg;
        clickLater(function () { HP.send("openMsgRecordWnd", msg); });
        return;
      }
    }
  });

  // --- called by the client
  window.resetPage = function () {
    HP.unhighlight();
    vm.clearMsgs();
    vm.filesAll = null;
    vm.files = [];
    vm.imgDays = [];
    vm.imgsLoaded = false;
    vm.text = "";
    vm.keywords = [];
    vm.tags = [];
    vm.sender = null;
    vm.users = [];
    vm.loading = true;
  };
  window.setSessionInfo = function (json) { vm.isGroup = !!(json && json.isGroup); };
  window.setLanguage = function (code) { vm.lang = String(code || ""); HP.lang = vm.lang; };
  window.searchUserList = function (json) { vm.users = (json && json.users) || []; vm.expanded = false; };
  window.updateMsg = function (json) {
    vm.clearMsgs();
    var msgs = (json && json.msgs) || [];
    var frag = document.createDocumentFragment();
    byDay(msgs, byIdDesc).forEach(function (day) {
      var dayEl = HP.el("div", "day");
      dayEl.appendChild(HP.el("div", "dayhead", day.day));
      day.items.forEach(function (m) { dayEl.appendChild(renderMsg(m)); });
      frag.appendChild(dayEl);
    });
    vm.$refs.msgList.appendChild(frag);
    vm.msgCount = msgs.length;
    var keywords = (json && json.keywords) || [];
    setTimeout(function () {
      HP.unhighlight();
      var n = HP.highlight(vm.$refs.msgList.querySelectorAll(".body"), keywords);
      window.lastHighlight = { count: n, keywords: keywords, msgs: msgs.length };
    }, HIGHLIGHT_DELAY_MS);
  };
  window.updateFile = function (json) {
    HP.unhighlight();
    vm.filesAll = json || { files: [] };
    vm.filterFiles();
    vm.loading = false;
    vm.tab = 1;
    vm.showTotal(true);
  };
  window.onLoadImages = function (json) {
    vm.imgDays = byDay((json && json.imgs) || [], byIdDesc);
    vm.imgsLoaded = true;
    vm.loading = false;
  };
  window.updateFileState = function (msgId, state) {
    ((vm.filesAll && vm.filesAll.files) || []).forEach(function (f) {
      if (Number(f.msgId) === Number(msgId)) { Vue.set(f, "fileState", Number(state)); }
    });
  };
  window.updateDownloadState = function (json) {
    ((vm.filesAll && vm.filesAll.files) || []).forEach(function (f) {
      if (json && f.id === json.fileId) {
        var p = Number(json.progress) || 0;
        Vue.set(f, "progress", p);
        Vue.set(f, "speedSize", json.speedSize || "");
        Vue.set(f, "isDownloading", p < 100);
        Vue.set(f, "fileState", p < 100 ? 5 : 0);
      }
    });
  };

  HP.connect(function () { HP.send("webPageReady", ""); });
}());
