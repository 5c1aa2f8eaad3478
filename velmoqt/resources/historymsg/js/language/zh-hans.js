// Simplified Chinese texts of the history pages: the keys themselves.
var LANG_ZH_HANS = {};
