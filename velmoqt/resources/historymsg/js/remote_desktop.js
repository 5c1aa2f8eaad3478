// The invitation for remote assistance: the token, and a copy that the client puts on the
// clipboard under its own type.
var vm = new Vue({
  el: "#app",
  data: { lang: "zh-cn", token: "", state: "" },
  computed: {
    encoded: function () {
      try { return btoa(unescape(encodeURIComponent(this.token))); } catch (e) { return ""; }
    }
  },
  methods: {
    T: function (key) { return HP.trIn(key, this.lang); },
    copy: function () {
      var self = this;
      function onCopy(e) { e.preventDefault(); HP.send("onCopyCustomMimeData", self.token); }
      document.addEventListener("copy", onCopy);
      try {
        document.execCommand("copy");
        this.state = this.T("复制成功");
      } catch (e) {
        this.state = this.T("复制失败");
      }
      document.removeEventListener("copy", onCopy);
    }
  }
});
function setLanguage(code) { vm.lang = String(code || ""); HP.lang = vm.lang; }
function setSelfInfo(json) { vm.token = JSON.stringify(json); }
HP.connect(function () { HP.send("webReady", ""); });
