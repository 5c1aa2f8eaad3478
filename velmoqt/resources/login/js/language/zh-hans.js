var LANG_ZH_HANS = {
};
