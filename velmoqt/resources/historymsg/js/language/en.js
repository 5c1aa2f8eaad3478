// English texts of the history pages, keyed by their Simplified Chinese source.
var LANG_EN = {
  "消息": "Message", "文件": "File", "图片": "Image", "加载中...": "Loading...", "搜索": "Search",
  "发送人": "Sender", "展开更多": "Expand more", "收起": "Pack up", "聊天记录": "Chat history",
  "文件名": "File name", "无相关结果": "No relevant results",
  "输入关键字搜索消息记录": "Enter keyword search message record", "点击打开": "Click to open",
  "暂无文件": "No file available", "暂无图片": "No pictures available",
  "未找到相关记录": "No relevant records found", "服务器文件已过期": "The server file has expired",
  "查看消息": "View Message", "取消下载": "To cancel download", "开始下载": "To start downloading",
  "页面加载中，请稍候": "Please wait while the page is loading", "请输入关键字搜索": "Please enter keyword search",
  "999+条相关消息": "999+ related messages", "条相关消息": " related message", "条与": " found for ",
  "相关的聊天记录": " in chats", "查看该消息": "View message", "昨天 ": "Yesterday ",
  "短信详情": "SMS details", "收件人": "Addressee", "时间": "Time", "返回": "Return",
  "发送短信": "Send a text message", "总数": "The total number", "成功": "Success", "失败": "Failure",
  "结果": "Results", "邀请伙伴进行远程协助": "Invite a partner for remote assistance",
  "复制邀请": "Copy the invitation", "复制成功": "Copy successfully", "复制失败": "Copy failed",
  "短信记录": "SMS records"
};
