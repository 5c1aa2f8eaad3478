// The SMS records of a session; a record opens in a detail of its own.
var vm = new Vue({
  el: "#app",
  data: { lang: "zh-cn", list: [], hasPerm: true, detail: null },
  methods: {
    T: function (key) { return HP.trIn(key, this.lang); },
    send: function (event, data) { HP.send(event, data); }
  }
});
function setLanguage(code) { vm.lang = String(code || ""); HP.lang = vm.lang; }
function updateSmsList(json) {
  json = json || {};
  vm.list = json.list || [];
  vm.hasPerm = json.hasPerm === undefined ? true : !!json.hasPerm;
  vm.detail = null;
}
HP.connect(function () { HP.send("webReady", ""); });
