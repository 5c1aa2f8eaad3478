// The result of one SMS send, number by number. No channel: it only receives calls.
var vm = new Vue({
  el: "#app",
  data: { lang: "zh-cn", rows: [] },
  computed: { okCount: function () { return this.rows.filter(function (r) { return r.status === true; }).length; } },
  methods: { T: function (key) { return HP.trIn(key, this.lang); } }
});
function setLanguage(code) { vm.lang = String(code || ""); HP.lang = vm.lang; }
function updateResult(rows) { vm.rows = Array.isArray(rows) ? rows : []; }
