<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
    <context>
        <name></name>
        <message>
            <source>send file</source>
            <translation>发送文件</translation>
        </message>
        <message>
            <source>Select folder</source>
            <translation>选择文件夹</translation>
        </message>
    </context>
    <context>
        <name>AvatarSelectWnd</name>
        <message>
            <source>Profile Photo Setting</source>
            <translation>头像设置</translation>
        </message>
        <message>
            <source>You can zoom in/out the picture with the mouse wheel</source>
            <translation>可通过鼠标滚轮放大/缩小图片</translation>
        </message>
        <message>
            <source>Upload</source>
            <translation>上传</translation>
        </message>
        <message>
            <source>Default</source>
            <translation>默认</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>确定</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>取消</translation>
        </message>
        <message>
            <source>Change Profile Photo</source>
            <translation>更换头像</translation>
        </message>
        <message>
            <source>Images (*.bmp *.jpg *.jpeg *.gif *.png *.ico)</source>
            <translation>图片 (*.bmp *.jpg *.jpeg *.gif *.png *.ico)</translation>
        </message>
        <message>
            <source>The picture "%1" cannot be read. Please choose another one.</source>
            <translation>无法读取图片“%1”，请另选一张。</translation>
        </message>
    </context>
    <context>
        <name>Brand</name>
        <message>
            <source>Velmo</source>
            <translation>维墨</translation>
        </message>
        <message>
            <source>VelmoEnOnly</source>
            <translation>Velmo</translation>
        </message>
        <message>
            <source>VelmoZhOnly</source>
            <translation>维墨</translation>
        </message>
        <message>
            <source>VelmoIM</source>
            <translation>维墨即时通</translation>
        </message>
        <message>
            <source>VelmoIMEnOnly</source>
            <translation>Velmo</translation>
        </message>
        <message>
            <source>VelmoIMZhOnly</source>
            <translation>维墨即时通</translation>
        </message>
    </context>
    <context>
        <name>CAboutWnd</name>
        <message>
            <source>About Velmo</source>
            <translation>关于</translation>
        </message>
        <message>
            <source>Feedback</source>
            <translation>意见反馈</translation>
        </message>
        <message>
            <source>Check for updates</source>
            <translation>检查更新</translation>
        </message>
        <message>
            <source>New Features</source>
            <translation>新功能</translation>
        </message>
        <message>
            <source>Copyright © Velmo. All rights reserved.</source>
            <translation>版权所有 © 维墨。保留所有权利。</translation>
        </message>
        <message>
            <source>Build %1</source>
            <translation>内部版本 %1</translation>
        </message>
        <message>
            <source>Velmo V%1</source>
            <translation>%1 V%2</translation>
        </message>
        <message>
            <source>Updates cannot be checked here: the update program is not installed. Ask your administrator for the latest version.</source>
            <translation>无法在此检查更新：未安装更新程序。请向管理员索取最新版本。</translation>
        </message>
    </context>
    <context>
        <name>CAnnouncementDetailWnd</name>
        <message>
            <source>Group announcement details</source>
            <translation>群公告详情</translation>
        </message>
        <message>
            <source>The group announcement needs to confirm the receipt</source>
            <translation>该群公告需要确认收到</translation>
        </message>
        <message>
            <source>Announcement subject:</source>
            <translation>公告标题：</translation>
        </message>
        <message>
            <source>Input subject (Max. 50 words)</source>
            <translation>输入标题（最多50字）</translation>
        </message>
        <message>
            <source>Announcement content:</source>
            <translation>公告内容：</translation>
        </message>
        <message>
            <source>Input content (Max. 500 words)</source>
            <translation>输入内容（最多500字）</translation>
        </message>
        <message>
            <source>Edit</source>
            <translation>编辑</translation>
        </message>
        <message>
            <source>Received</source>
            <translation>收到</translation>
        </message>
        <message>
            <source>Delete</source>
            <translation>删除</translation>
        </message>
        <message>
            <source>Notify all members</source>
            <translation>通知全体成员</translation>
        </message>
        <message>
            <source>Needs confirmation from member</source>
            <translation>需要成员确认</translation>
        </message>
        <message>
            <source>Post</source>
            <translation>发布</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>取消</translation>
        </message>
        <message>
            <source>Updated</source>
            <translation>更新于</translation>
        </message>
        <message>
            <source>Edit announcement</source>
            <translation>编辑公告</translation>
        </message>
        <message>
            <source>The new announcement will overwrite the original announcement, and the person who has already signed for the receipt needs to sign again.</source>
            <translation>新公告将覆盖原公告，已确认收到的成员需要重新确认。</translation>
        </message>
        <message>
            <source>The new announcement does not need to be confirmed by all employees.</source>
            <translation>新公告不需要全员确认。</translation>
        </message>
        <message>
            <source>The new announcement needs to be confirmed by all employees.</source>
            <translation>新公告需要全员确认。</translation>
        </message>
        <message>
            <source>Are you sure to reissue the announcement?</source>
            <translation>确定要重新发布公告吗？</translation>
        </message>
        <message>
            <source>Checked</source>
            <translation>已确认</translation>
        </message>
        <message>
            <source>You have checked</source>
            <translation>你已确认</translation>
        </message>
        <message>
            <source>Confirm receipt</source>
            <translation>确认收到</translation>
        </message>
    </context>
    <context>
        <name>CAnnouncementSubController</name>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>The announcement will be visible to all members of the group.Sure to post?</source>
            <translation>公告将对全体群成员可见，确定发布吗？</translation>
        </message>
        <message>
            <source>Are you sure to delete the announcement?</source>
            <translation>确定要删除该公告吗？</translation>
        </message>
    </context>
    <context>
        <name>CApiError</name>
        <message>
            <source>The login information is expired, please log in again</source>
            <translation>登录信息已过期，请重新登录</translation>
        </message>
        <message>
            <source>Unable to get the server address for logging in</source>
            <translation>无法获取登录服务器地址</translation>
        </message>
        <message>
            <source>Failed to connect to the server, please try again later</source>
            <translation>连接服务器失败，请稍后重试</translation>
        </message>
        <message>
            <source>Connection has been reset</source>
            <translation>连接已被重置</translation>
        </message>
        <message>
            <source>Password has expired, please re-enter</source>
            <translation>密码已过期，请重新输入</translation>
        </message>
        <message>
            <source>Failed to get the information of the server for logging in, please check the network</source>
            <translation>获取登录服务器信息失败，请检查网络</translation>
        </message>
        <message>
            <source>The server's certificate is not trusted, please check the server address or contact the administrator</source>
            <translation>服务器证书不受信任，请检查服务器地址或联系管理员</translation>
        </message>
        <message>
            <source>Unable to access the target interface, please check network</source>
            <translation>无法访问目标接口，请检查网络</translation>
        </message>
        <message>
            <source>Unable to parse the returned data, please try again later</source>
            <translation>无法解析返回的数据，请稍后重试</translation>
        </message>
        <message>
            <source>Unknown error</source>
            <translation>未知错误</translation>
        </message>
    </context>
    <context>
        <name>CAppSettingWnd</name>
        <message>
            <source>Enter</source>
            <translation>Enter</translation>
        </message>
        <message>
            <source>Ctrl+Enter</source>
            <translation>Ctrl+Enter</translation>
        </message>
        <message>
            <source>Settings</source>
            <translation>设置</translation>
        </message>
        <message>
            <source>Open folder</source>
            <translation>打开文件夹</translation>
        </message>
        <message>
            <source>Launch Velmo when system starts</source>
            <translation>开机时自动启动%1</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>If you do not migrate the chat history to the default path, you need to copy the files in the original directory to the new directory to prevent the loss of pictures and files.</source>
            <translation>如果不将聊天记录迁移到默认路径，需要把原目录中的文件复制到新目录，以免图片和文件丢失。</translation>
        </message>
        <message>
            <source>Select folder</source>
            <translation>选择文件夹</translation>
        </message>
        <message>
            <source>Change Profile Photo</source>
            <translation>更换头像</translation>
        </message>
        <message>
            <source>Title:</source>
            <translation>职务：</translation>
        </message>
        <message>
            <source>Name:</source>
            <translation>姓名：</translation>
        </message>
        <message>
            <source>Intranet server address:</source>
            <translation>内网服务器地址：</translation>
        </message>
        <message>
            <source>Switchboard number</source>
            <translation>企业总机号</translation>
        </message>
    </context>
    <context>
        <name>CApplication</name>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>Remote Assistance is in progress, exiting the client will terminate the Remote Assistance process, confirm exit?</source>
            <translation>远程协助正在进行中，退出客户端将终止远程协助，确定退出吗？</translation>
        </message>
        <message>
            <source>If you exit the program, the transmission of %1 will be terminated. Are you sure to exit?</source>
            <translation>退出程序将终止%1的传输，确定退出吗？</translation>
        </message>
    </context>
    <context>
        <name>CAtUserController</name>
        <message>
            <source>All members</source>
            <translation>全体成员</translation>
        </message>
    </context>
    <context>
        <name>CAudioButton</name>
        <message>
            <source>Voice message expired</source>
            <translation>语音消息已过期</translation>
        </message>
    </context>
    <context>
        <name>CBigAvatarLabel</name>
        <message>
            <source>Form</source>
            <translation>窗体</translation>
        </message>
    </context>
    <context>
        <name>CBroadAndSysMsgController</name>
        <message>
            <source>All messages are marked as read</source>
            <translation>所有消息已标为已读</translation>
        </message>
        <message>
            <source>Set all %1 unread broadcast messages as read?</source>
            <translation>将全部 %1 条未读广播消息标为已读？</translation>
        </message>
        <message>
            <source>Set all %1 unread system messages as read?</source>
            <translation>将全部 %1 条未读系统消息标为已读？</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
    </context>
    <context>
        <name>CCheckDetailWnd</name>
        <message>
            <source>Announcement confirmations</source>
            <translation>公告确认情况</translation>
        </message>
        <message>
            <source>UnCheck</source>
            <translation>未确认</translation>
        </message>
        <message>
            <source>Checked</source>
            <translation>已确认</translation>
        </message>
        <message>
            <source>All members have checked</source>
            <translation>全体成员已确认</translation>
        </message>
        <message>
            <source>No member check</source>
            <translation>暂无成员确认</translation>
        </message>
    </context>
    <context>
        <name>CCustomMenuOptController</name>
        <message>
            <source>Velmo tip</source>
            <translation>维墨提示</translation>
        </message>
        <message>
            <source>Upload failed</source>
            <translation>上传失败</translation>
        </message>
    </context>
    <context>
        <name>CDialog</name>
        <message>
            <source>Velmo</source>
            <translation>%1</translation>
        </message>
        <message>
            <source>Search (Contacts, Chat sessions)</source>
            <translation>搜索（联系人、会话）</translation>
        </message>
        <message>
            <source>Edit work signature</source>
            <translation>编辑工作签名</translation>
        </message>
        <message>
            <source>Org</source>
            <translation>组织</translation>
        </message>
        <message>
            <source>Group</source>
            <translation>群组</translation>
        </message>
        <message>
            <source>Common</source>
            <translation>常用</translation>
        </message>
    </context>
    <context>
        <name>CEntAppMgrSubController</name>
        <message>
            <source>Unable to open Email, The administrator did not configure the email</source>
            <translation>无法打开邮箱，管理员未配置邮箱</translation>
        </message>
        <message>
            <source>Unable to open Email, The administrator did not configure the email sign in secret</source>
            <translation>无法打开邮箱，管理员未配置邮箱登录密钥</translation>
        </message>
        <message>
            <source>If you do not have access, please contact the Business Mailbox administrator</source>
            <translation>如果没有访问权限，请联系企业邮箱管理员</translation>
        </message>
        <message>
            <source>Unable to open Email, please check if Email address is correct</source>
            <translation>无法打开邮箱，请检查邮箱地址是否正确</translation>
        </message>
        <message>
            <source>Failed to get email address!</source>
            <translation>获取邮箱地址失败！</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>Network disk download</source>
            <translation>网盘下载</translation>
        </message>
        <message>
            <source>All (*)</source>
            <translation>所有文件 (*)</translation>
        </message>
        <message>
            <source>Can't create folder name of %1 </source>
            <translation>无法创建名为%1的文件夹</translation>
        </message>
        <message>
            <source>Velmo tip</source>
            <translation>维墨提示</translation>
        </message>
        <message>
            <source>Your ip is forbidden to download file</source>
            <translation>你的IP已被禁止下载文件</translation>
        </message>
        <message>
            <source>Velmo Prompt</source>
            <translation>%1提示</translation>
        </message>
        <message>
            <source>File does not exist or has been removed</source>
            <translation>文件不存在或已被删除</translation>
        </message>
        <message>
            <source>%1 asks to run the program %2. Run it?</source>
            <translation>%1 请求运行程序 %2，要运行吗？</translation>
        </message>
        <message>
            <source>The number of files exceeds %1 and cannot be uploaded.</source>
            <translation>文件数量超过%1个，无法上传。</translation>
        </message>
        <message>
            <source>%1 asks to upload these files:
%2</source>
            <translation>%1 请求上传以下文件：
%2</translation>
        </message>
        <message>
            <source>Network disk upload</source>
            <translation>网盘上传</translation>
        </message>
        <message>
            <source>Select folder</source>
            <translation>选择文件夹</translation>
        </message>
        <message>
            <source>send file</source>
            <translation>发送文件</translation>
        </message>
        <message>
            <source>The app could not be opened: the list of apps could not be read</source>
            <translation>无法打开应用：读取不到应用列表</translation>
        </message>
        <message>
            <source>The app could not be opened: the server gave no sign-in token</source>
            <translation>无法打开应用：服务器没有给出登录凭证</translation>
        </message>
        <message>
            <source>"%1" has no address to open; your administrator can set one up</source>
            <translation>“%1”没有可打开的地址，可请管理员设置</translation>
        </message>
        <message>
            <source>The app could not be opened: the server gave no address for it</source>
            <translation>无法打开应用：服务器没有给出它的地址</translation>
        </message>
        <message>
            <source>This app is not available to you</source>
            <translation>这个应用对你不可用</translation>
        </message>
        <message>
            <source>"%1" cannot be opened in this client</source>
            <translation>“%1”无法在此客户端中打开</translation>
        </message>
        <message>
            <source>Closing the window will terminate the file transmission,proceed?</source>
            <translation>关闭窗口将终止文件传输，是否继续？</translation>
        </message>
        <message>
            <source>The link has no address to open</source>
            <translation>这个链接没有可打开的地址</translation>
        </message>
        <message>
            <source>The app of this link is not available to you</source>
            <translation>这个链接的应用对你不可用</translation>
        </message>
        <message>
            <source>The page has no address to open</source>
            <translation>这个页面没有可打开的地址</translation>
        </message>
        <message>
            <source>The page could not be opened: no web browser took it</source>
            <translation>无法打开页面：没有可用的浏览器</translation>
        </message>
    </context>
    <context>
        <name>CFaceWnd</name>
        <message>
            <source>Emoticons</source>
            <translation>表情</translation>
        </message>
        <message>
            <source>Default Stickers</source>
            <translation>默认表情</translation>
        </message>
        <message>
            <source>Custom Stickers</source>
            <translation>自定义表情</translation>
        </message>
    </context>
    <context>
        <name>CFavoriteSessionsItemDelegate</name>
        <message>
            <source>RCA</source>
            <translation>互联</translation>
        </message>
        <message>
            <source>ALL</source>
            <translation>全员</translation>
        </message>
        <message>
            <source>Dept</source>
            <translation>部门</translation>
        </message>
    </context>
    <context>
        <name>CFileModel</name>
        <message>
            <source>Files with a size of 0 bytes cannot be sent</source>
            <translation>不能发送大小为0字节的文件</translation>
        </message>
        <message>
            <source>Failed to send. The maximum transmission limit is</source>
            <translation>发送失败，最大传输限制为</translation>
        </message>
        <message>
            <source>Missing or incorrect parameters</source>
            <translation>参数缺失或错误</translation>
        </message>
        <message>
            <source>Server computing group space capacity has an error</source>
            <translation>服务器计算群空间容量出错</translation>
        </message>
        <message>
            <source>Insufficient space capacity</source>
            <translation>空间容量不足</translation>
        </message>
        <message>
            <source>The server detected an error in the file</source>
            <translation>服务器检测到文件有误</translation>
        </message>
        <message>
            <source>Server failed to save file to disk</source>
            <translation>服务器保存文件到磁盘失败</translation>
        </message>
        <message>
            <source>No permission to upload files</source>
            <translation>没有上传文件的权限</translation>
        </message>
        <message>
            <source>The server detected an error with the upload permission</source>
            <translation>服务器检测到上传权限有误</translation>
        </message>
        <message>
            <source>The saved file already exists on the server</source>
            <translation>保存的文件在服务器上已存在</translation>
        </message>
        <message>
            <source>The network drive folder has been deleted by the owner and cannot be opened</source>
            <translation>网盘文件夹已被所有者删除，无法打开</translation>
        </message>
        <message>
            <source>The network disk file has been deleted by the owner and cannot be downloaded</source>
            <translation>网盘文件已被所有者删除，无法下载</translation>
        </message>
        <message>
            <source>You do not have file view permissions</source>
            <translation>你没有查看文件的权限</translation>
        </message>
        <message>
            <source>Successfully Save to Velmo Drive</source>
            <translation>已成功保存到维墨网盘</translation>
        </message>
        <message>
            <source>Failed to Save to Velmo drive</source>
            <translation>保存到维墨网盘失败</translation>
        </message>
    </context>
    <context>
        <name>CFileWidget</name>
        <message>
            <source>Server files expired</source>
            <translation>服务器文件已过期</translation>
        </message>
        <message>
            <source>The local directory has been deleted</source>
            <translation>本地目录已被删除</translation>
        </message>
        <message>
            <source>Local files has deleted</source>
            <translation>本地文件已被删除</translation>
        </message>
        <message>
            <source>Upload failed</source>
            <translation>上传失败</translation>
        </message>
        <message>
            <source>Download failed</source>
            <translation>下载失败</translation>
        </message>
        <message>
            <source>Download cancelled</source>
            <translation>下载已取消</translation>
        </message>
        <message>
            <source>Network error</source>
            <translation>网络错误</translation>
        </message>
        <message>
            <source>Waiting for receipt</source>
            <translation>等待接收</translation>
        </message>
        <message>
            <source>Upload cancelled</source>
            <translation>上传已取消</translation>
        </message>
        <message>
            <source>The file size exceeds %1M</source>
            <translation>文件大小超过%1M</translation>
        </message>
        <message>
            <source>Calculating folder size...</source>
            <translation>正在计算文件夹大小...</translation>
        </message>
        <message>
            <source>Compressing folder...</source>
            <translation>正在压缩文件夹...</translation>
        </message>
        <message>
            <source>Cannot send 0 byte folder</source>
            <translation>不能发送0字节的文件夹</translation>
        </message>
        <message>
            <source>The group space is full</source>
            <translation>群空间已满</translation>
        </message>
    </context>
    <context>
        <name>CForwardSelectSessController</name>
        <message>
            <source>File Transfer</source>
            <translation>文件传输助手</translation>
        </message>
        <message>
            <source>提示</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>内容中含有不支持转发至互联会话的消息类型。</source>
            <translation>内容中含有不支持转发至互联会话的消息类型。</translation>
        </message>
        <message>
            <source>Contact</source>
            <translation>联系人</translation>
        </message>
        <message>
            <source>Group chat session</source>
            <translation>群聊</translation>
        </message>
    </context>
    <context>
        <name>CHistoryMsgFileItem</name>
        <message>
            <source>Not downloaded</source>
            <translation>未下载</translation>
        </message>
        <message>
            <source>Downloaded</source>
            <translation>已下载</translation>
        </message>
        <message>
            <source>Save as</source>
            <translation>另存为</translation>
        </message>
        <message>
            <source>Open</source>
            <translation>打开</translation>
        </message>
        <message>
            <source>Open folder</source>
            <translation>打开文件夹</translation>
        </message>
    </context>
    <context>
        <name>CIMController</name>
        <message>
            <source>Save success</source>
            <translation>保存成功</translation>
        </message>
        <message>
            <source>Vez agent is online, can not exit session</source>
            <translation>客服在线，无法退出会话</translation>
        </message>
        <message>
            <source>Velmo tip</source>
            <translation>维墨提示</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>Failed to send</source>
            <translation>发送失败</translation>
        </message>
        <message>
            <source>Failed to send: %1</source>
            <translation>发送失败：%1</translation>
        </message>
        <message>
            <source>Failed to send to another chat</source>
            <translation>发送到其他会话失败</translation>
        </message>
        <message>
            <source>Failed to send to another chat: %1</source>
            <translation>发送到其他会话失败：%1</translation>
        </message>
        <message>
            <source>Failed to send to "%1"</source>
            <translation>发送到“%1”失败</translation>
        </message>
        <message>
            <source>Failed to send to "%1": %2</source>
            <translation>发送到“%1”失败：%2</translation>
        </message>
        <message>
            <source>All</source>
            <translation>全体成员</translation>
        </message>
        <message>
            <source>The page could not be opened: the server gave no sign-in token</source>
            <translation>无法打开页面：服务器没有给出登录凭证</translation>
        </message>
        <message>
            <source>Meetings management</source>
            <translation>会议管理</translation>
        </message>
        <message>
            <source>Application management</source>
            <translation>应用管理</translation>
        </message>
        <message>
            <source>Group poll</source>
            <translation>群投票</translation>
        </message>
        <message>
            <source>Files with a size of 0 bytes cannot be sent</source>
            <translation>不能发送大小为0字节的文件</translation>
        </message>
        <message>
            <source>Server size not have upload limit settings</source>
            <translation>服务器未设置上传大小限制</translation>
        </message>
        <message>
            <source>Failed to send. The maximum transmission limit is</source>
            <translation>发送失败，最大传输限制为</translation>
        </message>
        <message>
            <source> %1M</source>
            <translation> %1M</translation>
        </message>
        <message>
            <source>Images over 20M in size will be sent as files</source>
            <translation>超过20M的图片将以文件形式发送</translation>
        </message>
        <message>
            <source>The file is currently being opened. Please close it and try again.</source>
            <translation>该文件正被打开，请关闭后重试。</translation>
        </message>
        <message>
            <source>Your ip is forbidden to download file</source>
            <translation>你的IP已被禁止下载文件</translation>
        </message>
        <message>
            <source>Image not exist</source>
            <translation>图片不存在</translation>
        </message>
        <message>
            <source>Video not exist</source>
            <translation>视频不存在</translation>
        </message>
        <message>
            <source>"%1" can run a program on this computer. Open it anyway?</source>
            <translation>“%1”可以在此电脑上运行程序，仍要打开吗？</translation>
        </message>
        <message>
            <source>Save as</source>
            <translation>另存为</translation>
        </message>
        <message>
            <source>Saved failed</source>
            <translation>保存失败</translation>
        </message>
        <message>
            <source>The message you edited contains sensitive words and has been blocked</source>
            <translation>你编辑的消息包含敏感词，已被拦截</translation>
        </message>
        <message>
            <source>Undownloaded files</source>
            <translation>未下载的文件</translation>
        </message>
        <message>
            <source>Voice</source>
            <translation>语音</translation>
        </message>
        <message>
            <source>Chat History</source>
            <translation>聊天记录</translation>
        </message>
        <message>
            <source>Poll</source>
            <translation>投票</translation>
        </message>
        <message>
            <source>Voice/Video Call</source>
            <translation>语音/视频通话</translation>
        </message>
        <message>
            <source>Application links</source>
            <translation>应用链接</translation>
        </message>
        <message>
            <source>Location</source>
            <translation>位置</translation>
        </message>
        <message>
            <source>Sensitive words</source>
            <translation>敏感词</translation>
        </message>
        <message>
            <source>Of the selected messages, %1 cannot be forwarded</source>
            <translation>所选消息中的%1不能转发</translation>
        </message>
        <message>
            <source>Forwarding failed, the selected session has been blocked and cannot be forwarded</source>
            <translation>转发失败，你在所选会话中已被禁言，无法转发</translation>
        </message>
        <message>
            <source>Forwarded successfully</source>
            <translation>转发成功</translation>
        </message>
        <message>
            <source>The message sent contains sensitive words and has been blocked</source>
            <translation>发送的消息包含敏感词，已被拦截</translation>
        </message>
        <message>
            <source> And </source>
            <translation>与</translation>
        </message>
        <message>
            <source>(No group owner)</source>
            <translation>（无群主）</translation>
        </message>
        <message>
            <source>You are the group owner, please transfer your ownership before quiting the group.</source>
            <translation>你是群主，退出群聊前请先转让群主。</translation>
        </message>
        <message>
            <source>Upload failed</source>
            <translation>上传失败</translation>
        </message>
        <message>
            <source>The version is too low to manage the administrator, please contact the administrator to upgrade</source>
            <translation>版本过低，无法管理群管理员，请联系管理员升级</translation>
        </message>
        <message>
            <source>Currently, the service is parallel to VEZ, so this operation is not supported.</source>
            <translation>当前服务与VEZ并行，不支持此操作。</translation>
        </message>
        <message>
            <source>Failed to manage group adminstrator</source>
            <translation>群管理员设置失败</translation>
        </message>
        <message>
            <source>Velmo Prompt</source>
            <translation>维墨提示</translation>
        </message>
        <message>
            <source>The version is too low to mute the group notifications, please contact the adminis to upgrade</source>
            <translation>版本过低，无法设置群消息免打扰，请联系管理员升级</translation>
        </message>
        <message>
            <source>Word count exceeds limit!</source>
            <translation>字数超出限制！</translation>
        </message>
        <message>
            <source>The link has no address to open</source>
            <translation>这个链接没有可打开的地址</translation>
        </message>
        <message>
            <source>No program on this computer could open it</source>
            <translation>这台电脑上没有能打开它的程序</translation>
        </message>
        <message>
            <source>The page could not be opened: no web browser took it</source>
            <translation>无法打开页面：没有可用的浏览器</translation>
        </message>
        <message>
            <source>Open the folder "%1"?</source>
            <translation>打开文件夹“%1”？</translation>
        </message>
        <message>
            <source>The card has no address to open</source>
            <translation>这张卡片没有可打开的地址</translation>
        </message>
        <message>
            <source>Low server version, please upgrade</source>
            <translation>服务器版本过低，请升级</translation>
        </message>
        <message>
            <source>Initiate a chat</source>
            <translation>发起会话</translation>
        </message>
        <message>
            <source>Copy the account</source>
            <translation>复制帐号</translation>
        </message>
        <message>
            <source>@%1</source>
            <translation>@%1</translation>
        </message>
        <message>
            <source>Set Group Admin</source>
            <translation>设为群管理员</translation>
        </message>
        <message>
            <source>Cancel Group Admin status</source>
            <translation>取消群管理员</translation>
        </message>
        <message>
            <source>Remove this member</source>
            <translation>移除该成员</translation>
        </message>
        <message>
            <source>The member has been deleted</source>
            <translation>该成员已被删除</translation>
        </message>
        <message>
            <source>You do not have permission to add members.</source>
            <translation>你没有添加成员的权限。</translation>
        </message>
        <message>
            <source>Warning</source>
            <translation>警告</translation>
        </message>
        <message>
            <source>No permission to create groups, please contact the administrator.</source>
            <translation>没有创建群组的权限，请联系管理员。</translation>
        </message>
        <message>
            <source>Can't revoke message of administrator</source>
            <translation>无法撤回管理员的消息</translation>
        </message>
        <message>
            <source>Comfirm to recall %1's messages?</source>
            <translation>确定要撤回%1的消息吗？</translation>
        </message>
        <message>
            <source>The undownloaded file does not support %1, please download it and try again</source>
            <translation>未下载的文件不支持%1，请下载后重试</translation>
        </message>
        <message>
            <source>There are still %1 tasks being processed, please wait</source>
            <translation>“%1”任务仍在处理中，请稍候</translation>
        </message>
        <message>
            <source>Among the selected messages, %1 does not support %2, and the remaining selected %3 messages are allowed for this action</source>
            <translation>所选消息中，%1不支持%2，其余选中的%3条消息可执行此操作</translation>
        </message>
        <message>
            <source>todos</source>
            <translation>待办</translation>
        </message>
        <message>
            <source>Are you sure to delete the selected message history?</source>
            <translation>确定要删除所选的消息记录吗？</translation>
        </message>
        <message>
            <source>Unable to locate the original message</source>
            <translation>无法定位到原消息</translation>
        </message>
        <message>
            <source>Loading</source>
            <translation>正在加载</translation>
        </message>
        <message>
            <source>%1 poked you</source>
            <translation>%1向你发送了一个窗口抖动</translation>
        </message>
        <message>
            <source>%1 があなたに Poke しました</source>
            <translation>%1 があなたに Poke しました</translation>
        </message>
        <message>
            <source>You poked  %1 </source>
            <translation>你向%1发送了一个窗口抖动</translation>
        </message>
        <message>
            <source>You poked %1 </source>
            <translation>你向%1傳送了一個視窗抖動</translation>
        </message>
        <message>
            <source>You poked %1</source>
            <translation>You poked %1</translation>
        </message>
        <message>
            <source>あなたが %1 に Poke しました</source>
            <translation>あなたが %1 に Poke しました</translation>
        </message>
        <message>
            <source>The other person state is Offline in to the desktop version, not to support Poke</source>
            <translation>对方电脑版不在线，无法发送窗口抖动</translation>
        </message>
        <message>
            <source>You send a poke too often, please send it again later</source>
            <translation>窗口抖动发送过于频繁，请稍后再试</translation>
        </message>
        <message>
            <source>Remote desktop is not available: your enterprise has no remote-assistance server</source>
            <translation>无法使用远程桌面：你的企业没有远程协助服务器</translation>
        </message>
        <message>
            <source>Remote desktop needs administrator rights, which cannot be had here</source>
            <translation>远程桌面需要管理员权限，此处无法获得</translation>
        </message>
        <message>
            <source>The remote-assistance program could not be started</source>
            <translation>无法启动远程协助程序</translation>
        </message>
        <message>
            <source>Failed to recall, message has been sent over %1 hours</source>
            <translation>撤回失败，消息已发送超过%1小时</translation>
        </message>
        <message>
            <source>Failed to recall, message has been sent over %1 mins</source>
            <translation>撤回失败，消息已发送超过%1分钟</translation>
        </message>
        <message>
            <source>Failed to send, you are offline!</source>
            <translation>发送失败，你已离线！</translation>
        </message>
        <message>
            <source>Unable to send a blank message</source>
            <translation>不能发送空白消息</translation>
        </message>
        <message>
            <source>Velmo Tip</source>
            <translation>维墨提示</translation>
        </message>
        <message>
            <source>The message sent contains sensitive words, please edit again</source>
            <translation>发送的消息包含敏感词，请重新编辑</translation>
        </message>
        <message>
            <source>The session no longer exists, should it be recreated?</source>
            <translation>该会话已不存在，是否重新创建？</translation>
        </message>
        <message>
            <source>This session cannot be recreated; start a new chat instead</source>
            <translation>这个会话无法重新创建，请发起新的聊天</translation>
        </message>
        <message>
            <source>You don't have permission to perform that action.</source>
            <translation>你没有执行此操作的权限。</translation>
        </message>
        <message>
            <source>Receipt...</source>
            <translation>回执消息...</translation>
        </message>
        <message>
            <source>Banned</source>
            <translation>禁言中</translation>
        </message>
        <message>
            <source>SMS records</source>
            <translation>短信记录</translation>
        </message>
    </context>
    <context>
        <name>CIMWnd</name>
        <message>
            <source>Unread</source>
            <translation>未读</translation>
        </message>
        <message>
            <source>Start group talkie</source>
            <translation>发起群对讲</translation>
        </message>
        <message>
            <source>Invite members</source>
            <translation>邀请成员</translation>
        </message>
        <message>
            <source>start remote desktop</source>
            <translation>发起远程桌面</translation>
        </message>
        <message>
            <source>Group files</source>
            <translation>群文件</translation>
        </message>
        <message>
            <source>messages record</source>
            <translation>消息记录</translation>
        </message>
        <message>
            <source>Chat session settings</source>
            <translation>会话设置</translation>
        </message>
        <message>
            <source>Group Talkie</source>
            <translation>群对讲</translation>
        </message>
        <message>
            <source>Join</source>
            <translation>加入</translation>
        </message>
        <message>
            <source>face</source>
            <translation>表情</translation>
        </message>
        <message>
            <source>picture</source>
            <translation>图片</translation>
        </message>
        <message>
            <source>screenshot</source>
            <translation>截图</translation>
        </message>
        <message>
            <source>file</source>
            <translation>文件</translation>
        </message>
        <message>
            <source>message receipt</source>
            <translation>消息回执</translation>
        </message>
        <message>
            <source>vote</source>
            <translation>投票</translation>
        </message>
        <message>
            <source>shake</source>
            <translation>窗口抖动</translation>
        </message>
        <message>
            <source>Chat History</source>
            <translation>聊天记录</translation>
        </message>
        <message>
            <source>Send</source>
            <translation>发送</translation>
        </message>
        <message>
            <source>    取消</source>
            <translation>    取消</translation>
        </message>
        <message>
            <source>Title:</source>
            <translation>职务：</translation>
        </message>
        <message>
            <source>Cel.:</source>
            <translation>手机：</translation>
        </message>
        <message>
            <source>Tel:</source>
            <translation>电话：</translation>
        </message>
        <message>
            <source>Email:</source>
            <translation>邮箱：</translation>
        </message>
        <message>
            <source>Signature:</source>
            <translation>签名：</translation>
        </message>
        <message>
            <source>Announcement</source>
            <translation>公告</translation>
        </message>
        <message>
            <source>Members</source>
            <translation>成员</translation>
        </message>
        <message>
            <source>Search members</source>
            <translation>搜索成员</translation>
        </message>
        <message>
            <source>All</source>
            <translation>全部</translation>
        </message>
        <message>
            <source>File</source>
            <translation>文件</translation>
        </message>
        <message>
            <source>Image</source>
            <translation>图片</translation>
        </message>
        <message>
            <source>File transfer</source>
            <translation>文件传输助手</translation>
        </message>
        <message>
            <source>Press Enter to send</source>
            <translation>按Enter键发送</translation>
        </message>
        <message>
            <source>Press Ctrl+Enter to send</source>
            <translation>按Ctrl+Enter键发送</translation>
        </message>
        <message>
            <source>Take a screenshot and hide current window</source>
            <translation>截图时隐藏当前窗口</translation>
        </message>
        <message>
            <source>send folder</source>
            <translation>发送文件夹</translation>
        </message>
        <message>
            <source>Banned</source>
            <translation>禁言中</translation>
        </message>
        <message>
            <source>"Enter"send,"Ctrl+Enter"line feed</source>
            <translation>“Enter”发送，“Ctrl+Enter”换行</translation>
        </message>
        <message>
            <source> "Ctrl+Enter"send,"Enter"line feed</source>
            <translation> “Ctrl+Enter”发送，“Enter”换行</translation>
        </message>
        <message>
            <source>The administrator has turned on the Read receipt</source>
            <translation>管理员已开启已读回执</translation>
        </message>
        <message>
            <source>Enable Read receipt mode</source>
            <translation>开启已读回执模式</translation>
        </message>
        <message>
            <source>Exit Read receipt mode</source>
            <translation>退出已读回执模式</translation>
        </message>
        <message>
            <source>Enter your message here...</source>
            <translation>在此输入消息...</translation>
        </message>
        <message>
            <source>screenshot(%1)</source>
            <translation>截图(%1)</translation>
        </message>
        <message>
            <source>Open Images</source>
            <translation>打开图片</translation>
        </message>
        <message>
            <source>Images (*.bmp *.jpg *.jpeg *.gif *.png *.ico)</source>
            <translation>图片 (*.bmp *.jpg *.jpeg *.gif *.png *.ico)</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>Can not send zero size of file</source>
            <translation>不能发送大小为0的文件</translation>
        </message>
        <message>
            <source>Server size not have upload limit settings</source>
            <translation>服务器未设置上传大小限制</translation>
        </message>
        <message>
            <source>File size too large, server limit are %1 MB</source>
            <translation>文件过大，服务器限制为%1 MB</translation>
        </message>
        <message>
            <source>Forward one by one</source>
            <translation>逐条转发</translation>
        </message>
        <message>
            <source>Combine and forward</source>
            <translation>合并转发</translation>
        </message>
        <message>
            <source>Delete</source>
            <translation>删除</translation>
        </message>
        <message>
            <source>You are have a connecting desktop, can not open the other.</source>
            <translation>你已有一个正在连接的远程桌面，无法再打开其他远程桌面。</translation>
        </message>
        <message>
            <source>You have no permission to open remote desktop, Please contact your administrator.</source>
            <translation>你没有打开远程桌面的权限，请联系管理员。</translation>
        </message>
        <message>
            <source>Can not get rdp server info</source>
            <translation>无法获取远程桌面服务器信息</translation>
        </message>
        <message>
            <source>This remote desktop request is not valid.</source>
            <translation>该远程桌面请求无效。</translation>
        </message>
        <message>
            <source>Remote desktop modules missing</source>
            <translation>缺少远程桌面模块</translation>
        </message>
        <message>
            <source>Click to edit the chat session name</source>
            <translation>点击编辑会话名称</translation>
        </message>
        <message>
            <source>Dimission</source>
            <translation>离职</translation>
        </message>
        <message>
            <source>Not Filled</source>
            <translation>未填写</translation>
        </message>
        <message>
            <source>%1 members</source>
            <translation>%1 位成员</translation>
        </message>
        <message>
            <source>enterprise | total%1user,include%2RcaUsers</source>
            <translation>企业 | 共%1人，含%2位互联用户</translation>
        </message>
        <message>
            <source> Messages</source>
            <translation> 条消息</translation>
        </message>
        <message>
            <source>%1 unread messages</source>
            <translation>%1 条未读消息</translation>
        </message>
        <message>
            <source>Unable to locate @Message</source>
            <translation>无法定位到@消息</translation>
        </message>
    </context>
    <context>
        <name>CInfoDetailWnd</name>
        <message>
            <source>- Not Filled -</source>
            <translation>- 未填写 -</translation>
        </message>
        <message>
            <source>Chat session</source>
            <translation>会话</translation>
        </message>
        <message>
            <source>Send message</source>
            <translation>发消息</translation>
        </message>
        <message>
            <source>File transfer</source>
            <translation>文件传输助手</translation>
        </message>
        <message>
            <source>Dimission</source>
            <translation>离职</translation>
        </message>
        <message>
            <source>Added Common Uses</source>
            <translation>已添加到常用</translation>
        </message>
        <message>
            <source>Add to Common</source>
            <translation>添加到常用</translation>
        </message>
        <message>
            <source>Has been set as online reminder</source>
            <translation>已设为上线提醒</translation>
        </message>
        <message>
            <source>Set as online reminder</source>
            <translation>设为上线提醒</translation>
        </message>
        <message>
            <source>Signature:</source>
            <translation>签名：</translation>
        </message>
        <message>
            <source>Copy</source>
            <translation>复制</translation>
        </message>
    </context>
    <context>
        <name>CInfoWndController</name>
        <message>
            <source>Cel.:</source>
            <translation>手机：</translation>
        </message>
        <message>
            <source>ShortCode:</source>
            <translation>短号：</translation>
        </message>
        <message>
            <source>Email:</source>
            <translation>邮箱：</translation>
        </message>
        <message>
            <source>Tel.:</source>
            <translation>电话：</translation>
        </message>
        <message>
            <source>Dept.:</source>
            <translation>部门：</translation>
        </message>
        <message>
            <source>Title:</source>
            <translation>职务：</translation>
        </message>
        <message>
            <source>More</source>
            <translation>更多</translation>
        </message>
        <message>
            <source>Copy</source>
            <translation>复制</translation>
        </message>
    </context>
    <context>
        <name>CInputTextEdit</name>
        <message>
            <source>%1 Request remote help </source>
            <translation>%1 请求远程协助 </translation>
        </message>
        <message>
            <source>"%1" can run programs on this computer. Open it anyway?</source>
            <translation>“%1”可以在此电脑上运行程序。仍要打开吗？</translation>
        </message>
        <message>
            <source>Velmo tip</source>
            <translation>维墨提示</translation>
        </message>
        <message>
            <source>Cut</source>
            <translation>剪切</translation>
        </message>
        <message>
            <source>Copy</source>
            <translation>复制</translation>
        </message>
        <message>
            <source>Paste</source>
            <translation>粘贴</translation>
        </message>
        <message>
            <source>Save as</source>
            <translation>另存为</translation>
        </message>
        <message>
            <source>Velmo</source>
            <translation>%1</translation>
        </message>
        <message>
            <source>Saved failed</source>
            <translation>保存失败</translation>
        </message>
    </context>
    <context>
        <name>CLoadingTip</name>
        <message>
            <source>Unread</source>
            <translation>未读</translation>
        </message>
    </context>
    <context>
        <name>CLocalization</name>
        <message>
            <source>Simplified Chinese</source>
            <translation>简体中文</translation>
        </message>
        <message>
            <source>English</source>
            <translation>English</translation>
        </message>
        <message>
            <source>Japanese</source>
            <translation>日本語</translation>
        </message>
        <message>
            <source>Traditional Chinese</source>
            <translation>繁體中文</translation>
        </message>
    </context>
    <context>
        <name>CLoginModel</name>
        <message>
            <source>This ID is already signed in.</source>
            <translation>该帐号已登录。</translation>
        </message>
    </context>
    <context>
        <name>CLoginServerSetting</name>
        <message>
            <source>Cloud</source>
            <translation>云服务</translation>
        </message>
        <message>
            <source>Private server</source>
            <translation>私有服务器</translation>
        </message>
        <message>
            <source>Enterprise number</source>
            <translation>企业总机号</translation>
        </message>
        <message>
            <source>External host</source>
            <translation>外网服务器地址</translation>
        </message>
        <message>
            <source>Add external host</source>
            <translation>添加外网服务器地址</translation>
        </message>
        <message>
            <source>Internal host</source>
            <translation>内网服务器地址</translation>
        </message>
        <message>
            <source>Port</source>
            <translation>端口号</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>确定</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>关闭</translation>
        </message>
        <message>
            <source>Remove external host</source>
            <translation>移除外网服务器地址</translation>
        </message>
    </context>
    <context>
        <name>CMainSearchWnd</name>
        <message>
            <source>Unread</source>
            <translation>未读</translation>
        </message>
        <message>
            <source>Support search</source>
            <translation>支持搜索</translation>
        </message>
        <message>
            <source>Contacts</source>
            <translation>联系人</translation>
        </message>
        <message>
            <source>Group chat session</source>
            <translation>群聊</translation>
        </message>
        <message>
            <source>Enterprise application</source>
            <translation>企业应用</translation>
        </message>
        <message>
            <source>No local search results...</source>
            <translation>无本地搜索结果...</translation>
        </message>
    </context>
    <context>
        <name>CMainWnd</name>
        <message>
            <source>Online</source>
            <translation>在线</translation>
        </message>
        <message>
            <source>Leave</source>
            <translation>离开</translation>
        </message>
        <message>
            <source>Offline</source>
            <translation>离线</translation>
        </message>
        <message>
            <source>Velmo</source>
            <translation>%1</translation>
        </message>
        <message>
            <source>Messages</source>
            <translation>消息</translation>
        </message>
        <message>
            <source>Document</source>
            <translation>文档</translation>
        </message>
        <message>
            <source>Contacts</source>
            <translation>通讯录</translation>
        </message>
        <message>
            <source>Workbench</source>
            <translation>工作台</translation>
        </message>
        <message>
            <source>Todo</source>
            <translation>待办</translation>
        </message>
        <message>
            <source>Menu</source>
            <translation>菜单</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>&lt;p&gt;Your enterprise does not have an online document service deployed,&lt;/p&gt;&lt;p&gt;Contact your administrator to deploy the installation.&lt;/p&gt;</source>
            <translation>&lt;p&gt;您的企业尚未部署在线文档服务，&lt;/p&gt;&lt;p&gt;请联系管理员部署安装。&lt;/p&gt;</translation>
        </message>
        <message>
            <source>Send message</source>
            <translation>发消息</translation>
        </message>
        <message>
            <source>Add to Common</source>
            <translation>添加到常用</translation>
        </message>
        <message>
            <source>Members:</source>
            <translation>成员：</translation>
        </message>
        <message>
            <source>Announcement:</source>
            <translation>公告：</translation>
        </message>
        <message>
            <source>Send messages</source>
            <translation>发消息</translation>
        </message>
        <message>
            <source>Mark as read</source>
            <translation>标为已读</translation>
        </message>
        <message>
            <source>SMS Records</source>
            <translation>短信记录</translation>
        </message>
        <message>
            <source>Settings</source>
            <translation>设置</translation>
        </message>
        <message>
            <source>About Velmo</source>
            <translation>关于</translation>
        </message>
        <message>
            <source>feedback</source>
            <translation>意见反馈</translation>
        </message>
        <message>
            <source>No feedback page is set up for this client</source>
            <translation>此客户端未设置意见反馈页面</translation>
        </message>
        <message>
            <source>The feedback page could not be opened: no web browser took it</source>
            <translation>无法打开意见反馈页面：没有可用的浏览器</translation>
        </message>
        <message>
            <source>Switch Account</source>
            <translation>切换帐号</translation>
        </message>
        <message>
            <source>Sign out</source>
            <translation>退出</translation>
        </message>
        <message>
            <source>%1 unread messages</source>
            <translation>%1 条未读消息</translation>
        </message>
        <message>
            <source>Added Common Uses</source>
            <translation>已添加到常用</translation>
        </message>
        <message>
            <source>Has been set as online reminder</source>
            <translation>已设为上线提醒</translation>
        </message>
        <message>
            <source>Set as online reminder</source>
            <translation>设为上线提醒</translation>
        </message>
        <message>
            <source>File transfer</source>
            <translation>文件传输助手</translation>
        </message>
        <message>
            <source>Signature:</source>
            <translation>签名：</translation>
        </message>
        <message>
            <source>- Not Filled -</source>
            <translation>- 未填写 -</translation>
        </message>
        <message>
            <source>%1 members</source>
            <translation>%1 位成员</translation>
        </message>
        <message>
            <source>- %1person -</source>
            <translation>- %1人 -</translation>
        </message>
    </context>
    <context>
        <name>CMainWndController</name>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>Current account has been signed in other device, password might leak if it's not operating by yourself. modify password immediately (error code: %1)</source>
            <translation>当前帐号已在其他设备登录，如非本人操作，密码可能已泄露，请立即修改密码（错误码：%1）</translation>
        </message>
        <message>
            <source>The login password has been changed, please log in again.</source>
            <translation>登录密码已修改，请重新登录。</translation>
        </message>
        <message>
            <source>Kicked out. (error code: %1)</source>
            <translation>已被强制下线。（错误码：%1）</translation>
        </message>
        <message>
            <source>You've been kicked off the line.</source>
            <translation>您已被强制下线。</translation>
        </message>
        <message>
            <source>Sex:</source>
            <translation>性别：</translation>
        </message>
        <message>
            <source>No permission to create groups, please contact the administrator.</source>
            <translation>没有创建群组的权限，请联系管理员。</translation>
        </message>
        <message>
            <source>advanced search</source>
            <translation>高级搜索</translation>
        </message>
        <message>
            <source>Change password</source>
            <translation>修改密码</translation>
        </message>
        <message>
            <source>Refreshing organizational structure</source>
            <translation>正在刷新组织架构</translation>
        </message>
        <message>
            <source>Refresh organizational structure</source>
            <translation>刷新组织架构</translation>
        </message>
        <message>
            <source>go to modify</source>
            <translation>去修改</translation>
        </message>
    </context>
    <context>
        <name>CMiniSessWnd</name>
        <message>
            <source>Unread</source>
            <translation>未读</translation>
        </message>
        <message>
            <source>Cancel the flashing</source>
            <translation>取消闪烁</translation>
        </message>
        <message>
            <source>New message(%1)</source>
            <translation>新消息(%1)</translation>
        </message>
    </context>
    <context>
        <name>CMsgCenter</name>
        <message>
            <source>Re-edit</source>
            <translation>重新编辑</translation>
        </message>
    </context>
    <context>
        <name>CMsgFile</name>
        <message>
            <source>Compressing...</source>
            <translation>正在压缩...</translation>
        </message>
        <message>
            <source>Preparing...</source>
            <translation>正在准备...</translation>
        </message>
    </context>
    <context>
        <name>CMsgHistoryTip</name>
        <message>
            <source>Above is history messages</source>
            <translation>以上为历史消息</translation>
        </message>
    </context>
    <context>
        <name>CMsgMedia</name>
        <message>
            <source>Delete selected message</source>
            <translation>删除所选消息</translation>
        </message>
        <message>
            <source>Resend selected message</source>
            <translation>重新发送所选消息</translation>
        </message>
        <message>
            <source>Multi-select</source>
            <translation>多选</translation>
        </message>
    </context>
    <context>
        <name>CMsgMenu</name>
        <message>
            <source>Not sent: %1</source>
            <translation>未发送：%1</translation>
        </message>
        <message>
            <source>Delete selected message</source>
            <translation>删除所选消息</translation>
        </message>
        <message>
            <source>Resend selected message</source>
            <translation>重新发送所选消息</translation>
        </message>
        <message>
            <source>Multi-select</source>
            <translation>多选</translation>
        </message>
        <message>
            <source>Recall</source>
            <translation>撤回</translation>
        </message>
        <message>
            <source>Reply</source>
            <translation>回复</translation>
        </message>
        <message>
            <source>Copy</source>
            <translation>复制</translation>
        </message>
        <message>
            <source>Save as</source>
            <translation>另存为</translation>
        </message>
        <message>
            <source>Forward</source>
            <translation>转发</translation>
        </message>
        <message>
            <source>Add-todo</source>
            <translation>添加待办</translation>
        </message>
        <message>
            <source>Delete</source>
            <translation>删除</translation>
        </message>
        <message>
            <source>Save to Velmo drive</source>
            <translation>保存到维墨网盘</translation>
        </message>
        <message>
            <source>Open</source>
            <translation>打开</translation>
        </message>
        <message>
            <source>Open folder</source>
            <translation>打开文件夹</translation>
        </message>
        <message>
            <source>Display all</source>
            <translation>显示全部</translation>
        </message>
        <message>
            <source>Text</source>
            <translation>文本</translation>
        </message>
        <message>
            <source>Image</source>
            <translation>图片</translation>
        </message>
        <message>
            <source>File</source>
            <translation>文件</translation>
        </message>
        <message>
            <source>Undownloaded files</source>
            <translation>未下载的文件</translation>
        </message>
        <message>
            <source>Voice</source>
            <translation>语音</translation>
        </message>
        <message>
            <source>Chat History</source>
            <translation>聊天记录</translation>
        </message>
        <message>
            <source>Video</source>
            <translation>视频</translation>
        </message>
        <message>
            <source>Voice/Video Call</source>
            <translation>语音/视频通话</translation>
        </message>
        <message>
            <source>Application links</source>
            <translation>应用链接</translation>
        </message>
        <message>
            <source>Location</source>
            <translation>位置</translation>
        </message>
    </context>
    <context>
        <name>CMsgNetDisk</name>
        <message>
            <source>Network disk</source>
            <translation>网盘</translation>
        </message>
    </context>
    <context>
        <name>CMsgOnlineDoc</name>
        <message>
            <source>%1 create</source>
            <translation>%1 创建</translation>
        </message>
    </context>
    <context>
        <name>CMsgOnlineDocNews</name>
        <message>
            <source>view details</source>
            <translation>查看详情</translation>
        </message>
    </context>
    <context>
        <name>CMsgRdp</name>
        <message>
            <source>You invite %1 for remote help </source>
            <translation>你邀请%1进行远程协助 </translation>
        </message>
        <message>
            <source>%1 Request remote help</source>
            <translation>%1 请求远程协助</translation>
        </message>
        <message>
            <source>This message has invalid</source>
            <translation>该消息已失效</translation>
        </message>
        <message>
            <source>Click to open remote Desktop</source>
            <translation>点击打开远程桌面</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>You can't to connect to yourself desktop</source>
            <translation>不能连接自己的桌面</translation>
        </message>
    </context>
    <context>
        <name>CMsgSysItem</name>
        <message>
            <source>Recipient:</source>
            <translation>接收人：</translation>
        </message>
    </context>
    <context>
        <name>CMsgViewWnd</name>
        <message>
            <source>Recipient:</source>
            <translation>接收人：</translation>
        </message>
        <message>
            <source>Reply</source>
            <translation>回复</translation>
        </message>
        <message>
            <source>Broadcast</source>
            <translation>广播</translation>
        </message>
        <message>
            <source>System message</source>
            <translation>系统消息</translation>
        </message>
        <message>
            <source>Copy</source>
            <translation>复制</translation>
        </message>
    </context>
    <context>
        <name>CMsgVote</name>
        <message>
            <source>Poll</source>
            <translation>投票</translation>
        </message>
        <message>
            <source>Deadline:</source>
            <translation>截止时间：</translation>
        </message>
    </context>
    <context>
        <name>CNotifyDetialCard</name>
        <message>
            <source>Unread</source>
            <translation>未读</translation>
        </message>
        <message>
            <source>[You're mentioned]</source>
            <translation>[有人@我]</translation>
        </message>
    </context>
    <context>
        <name>CNotifyPopupCard</name>
        <message>
            <source>New message</source>
            <translation>新消息</translation>
        </message>
        <message>
            <source>Show detail</source>
            <translation>查看详情</translation>
        </message>
        <message>
            <source>Mark as read</source>
            <translation>标为已读</translation>
        </message>
        <message>
            <source>broadcast msg</source>
            <translation>广播消息</translation>
        </message>
        <message>
            <source>system msg</source>
            <translation>系统消息</translation>
        </message>
        <message>
            <source>unknown msg</source>
            <translation>未知消息</translation>
        </message>
    </context>
    <context>
        <name>COrgController</name>
        <message>
            <source>Unsorted</source>
            <translation>未分组</translation>
        </message>
        <message>
            <source>Start a chat with direct members</source>
            <translation>与直属成员发起会话</translation>
        </message>
        <message>
            <source>Start a chat with all members</source>
            <translation>与全部成员发起会话</translation>
        </message>
        <message>
            <source>Send SMS</source>
            <translation>发送短信</translation>
        </message>
        <message>
            <source>Remove from common department</source>
            <translation>移出常用部门</translation>
        </message>
        <message>
            <source>Add to common department</source>
            <translation>添加为常用部门</translation>
        </message>
        <message>
            <source>Send messages</source>
            <translation>发消息</translation>
        </message>
        <message>
            <source>Remove from frequent contacts</source>
            <translation>移出常用联系人</translation>
        </message>
        <message>
            <source>Add to frequent contacts</source>
            <translation>添加为常用联系人</translation>
        </message>
        <message>
            <source>Remove online reminder</source>
            <translation>取消上线提醒</translation>
        </message>
        <message>
            <source>Set as online reminder</source>
            <translation>设为上线提醒</translation>
        </message>
        <message>
            <source>Remove from Common Group</source>
            <translation>移出常用群组</translation>
        </message>
    </context>
    <context>
        <name>COrgDataMgr</name>
        <message>
            <source>Current org is up to date</source>
            <translation>当前组织架构已是最新</translation>
        </message>
        <message>
            <source>Unknown</source>
            <translation>未知</translation>
        </message>
    </context>
    <context>
        <name>COrgModel</name>
        <message>
            <source>Group Unspecified</source>
            <translation>未分组</translation>
        </message>
        <message>
            <source>Cel.:</source>
            <translation>手机：</translation>
        </message>
        <message>
            <source>Tel.:</source>
            <translation>电话：</translation>
        </message>
        <message>
            <source>ShortCode:</source>
            <translation>短号：</translation>
        </message>
        <message>
            <source>Email:</source>
            <translation>邮箱：</translation>
        </message>
        <message>
            <source>Name:</source>
            <translation>姓名：</translation>
        </message>
        <message>
            <source>Sex:</source>
            <translation>性别：</translation>
        </message>
        <message>
            <source>Dept.:</source>
            <translation>部门：</translation>
        </message>
        <message>
            <source>Title:</source>
            <translation>职务：</translation>
        </message>
    </context>
    <context>
        <name>COrgSelectUserController</name>
        <message>
            <source>Unsorted</source>
            <translation>未分组</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>The members of this department could not be loaded. Please try again.</source>
            <translation>无法加载该部门的成员，请重试。</translation>
        </message>
    </context>
    <context>
        <name>COrgSelectWnd</name>
        <message>
            <source>Please select a member</source>
            <translation>请选择成员</translation>
        </message>
        <message>
            <source>Search</source>
            <translation>搜索</translation>
        </message>
        <message>
            <source>Create new chat session</source>
            <translation>发起会话</translation>
        </message>
        <message>
            <source>Selected members</source>
            <translation>已选成员</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>确定</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>取消</translation>
        </message>
        <message>
            <source>Contacts</source>
            <translation>通讯录</translation>
        </message>
        <message>
            <source>Interconnected Company</source>
            <translation>互联企业</translation>
        </message>
        <message>
            <source>SMS Contacts</source>
            <translation>短信联系人</translation>
        </message>
        <message>
            <source>Chat selected</source>
            <translation>已选会话</translation>
        </message>
        <message>
            <source>Members Selected</source>
            <translation>已选成员</translation>
        </message>
        <message>
            <source>Forward to</source>
            <translation>转发给</translation>
        </message>
    </context>
    <context>
        <name>COrgService</name>
        <message>
            <source>Dept or user is not upgraded</source>
            <translation>部门或用户未升级</translation>
        </message>
        <message>
            <source>Org does not exist</source>
            <translation>组织不存在</translation>
        </message>
    </context>
    <context>
        <name>CQrSideTip</name>
        <message>
            <source>QrTip</source>
            <translation>扫码提示</translation>
        </message>
    </context>
    <context>
        <name>CReceiptDetailWnd</name>
        <message>
            <source>Read receipts info</source>
            <translation>已读回执详情</translation>
        </message>
        <message>
            <source>Unread</source>
            <translation>未读</translation>
        </message>
        <message>
            <source>Read</source>
            <translation>已读</translation>
        </message>
        <message>
            <source>All members have read</source>
            <translation>全部已读</translation>
        </message>
        <message>
            <source>No member read</source>
            <translation>暂无成员已读</translation>
        </message>
    </context>
    <context>
        <name>CRecentSessController</name>
        <message>
            <source>Send message</source>
            <translation>发消息</translation>
        </message>
        <message>
            <source>Send SMS</source>
            <translation>发送短信</translation>
        </message>
        <message>
            <source>Remove from Top</source>
            <translation>取消置顶</translation>
        </message>
        <message>
            <source>Sticky on Top</source>
            <translation>置顶</translation>
        </message>
        <message>
            <source>Remove from Common Group</source>
            <translation>移出常用群组</translation>
        </message>
        <message>
            <source>Add to Common Group</source>
            <translation>添加为常用群组</translation>
        </message>
        <message>
            <source>Remove from frequent contacts</source>
            <translation>移出常用联系人</translation>
        </message>
        <message>
            <source>Add to frequent contacts</source>
            <translation>添加为常用联系人</translation>
        </message>
        <message>
            <source>Cancel &amp;quot;Mute Notificaitons&amp;quot;</source>
            <translation>取消“消息免打扰”</translation>
        </message>
        <message>
            <source>Enable &amp;quot;Mute Notificaitons&amp;quot;</source>
            <translation>开启“消息免打扰”</translation>
        </message>
        <message>
            <source>Remove from list</source>
            <translation>从列表中移除</translation>
        </message>
    </context>
    <context>
        <name>CRecentSessItemDelegate</name>
        <message>
            <source>[You're mentioned]</source>
            <translation>[有人@我]</translation>
        </message>
        <message>
            <source>[Draft]</source>
            <translation>[草稿]</translation>
        </message>
        <message>
            <source>Announcement is pending confirmation</source>
            <translation>公告待确认</translation>
        </message>
        <message>
            <source>'Mute Notificaitons' enabled</source>
            <translation>已开启“消息免打扰”</translation>
        </message>
        <message>
            <source>RCA</source>
            <translation>互联</translation>
        </message>
        <message>
            <source>ALL</source>
            <translation>全员</translation>
        </message>
        <message>
            <source>Dept</source>
            <translation>部门</translation>
        </message>
    </context>
    <context>
        <name>CRemindBanner</name>
        <message>
            <source>Form</source>
            <translation>窗体</translation>
        </message>
        <message>
            <source>Pending confirmation</source>
            <translation>待确认</translation>
        </message>
    </context>
    <context>
        <name>CRichEdit</name>
        <message>
            <source>[New emoji not supported, please update the current version]</source>
            <translation>[暂不支持的新表情，请升级当前版本]</translation>
        </message>
        <message>
            <source>Group announcements</source>
            <translation>群公告</translation>
        </message>
    </context>
    <context>
        <name>CSMSWnd</name>
        <message>
            <source>Recipients:</source>
            <translation>收信人：</translation>
        </message>
        <message>
            <source>Add</source>
            <translation>添加</translation>
        </message>
        <message>
            <source>count 0  words</source>
            <translation>共 0 字</translation>
        </message>
        <message>
            <source>Seng SMS</source>
            <translation>发送短信</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>关闭</translation>
        </message>
        <message>
            <source>each number is separate  by ';'</source>
            <translation>多个号码请用“;”分隔</translation>
        </message>
        <message>
            <source>Please input mobile number or add accounts from organization of company, separate by ';'</source>
            <translation>请输入手机号码或从企业通讯录中添加，多个号码用“;”分隔</translation>
        </message>
        <message>
            <source>Please input SMS contents</source>
            <translation>请输入短信内容</translation>
        </message>
        <message>
            <source>Send SMS</source>
            <translation>发送短信</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>You selected %1 phone number is invaild</source>
            <translation>你选择的%1手机号码无效</translation>
        </message>
        <message>
            <source>count %1 words</source>
            <translation>共 %1 字</translation>
        </message>
        <message>
            <source>%1 phone number is invaild</source>
            <translation>%1手机号码无效</translation>
        </message>
        <message>
            <source>Please input mobile number</source>
            <translation>请输入手机号码</translation>
        </message>
        <message>
            <source>send SMS results</source>
            <translation>短信发送结果</translation>
        </message>
        <message>
            <source>Do you really want to close send SMS windows?</source>
            <translation>确定要关闭发送短信窗口吗？</translation>
        </message>
    </context>
    <context>
        <name>CSearchController</name>
        <message>
            <source>Display all</source>
            <translation>显示全部</translation>
        </message>
        <message>
            <source>Contacts</source>
            <translation>联系人</translation>
        </message>
        <message>
            <source>Group Chat session</source>
            <translation>群聊</translation>
        </message>
        <message>
            <source>Enterprise application</source>
            <translation>企业应用</translation>
        </message>
    </context>
    <context>
        <name>CSearchModel</name>
        <message>
            <source>Broadcast</source>
            <translation>广播</translation>
        </message>
        <message>
            <source>System message</source>
            <translation>系统消息</translation>
        </message>
    </context>
    <context>
        <name>CServiceBase</name>
        <message>
            <source>Voice/video chat session already exists</source>
            <translation>语音/视频会话已存在</translation>
        </message>
        <message>
            <source>Server SMS gateway not start</source>
            <translation>服务器短信网关未启动</translation>
        </message>
        <message>
            <source>Network error</source>
            <translation>网络错误</translation>
        </message>
        <message>
            <source>Enterprise application list has not changed</source>
            <translation>企业应用列表没有变化</translation>
        </message>
        <message>
            <source>Key not found</source>
            <translation>未找到密钥</translation>
        </message>
    </context>
    <context>
        <name>CSessionDataMgr</name>
        <message>
            <source>failed while GetStickSession from InfoService, key:</source>
            <translation>获取置顶会话失败，key：</translation>
        </message>
    </context>
    <context>
        <name>CSessionModel</name>
        <message>
            <source>Failed to create, permission was not obtained</source>
            <translation>创建失败，未获得权限</translation>
        </message>
        <message>
            <source>No permission to create groups, please contact the administrator.</source>
            <translation>没有创建群组的权限，请联系管理员。</translation>
        </message>
        <message>
            <source>Failed to create, more than %1 of group participants is not supported</source>
            <translation>创建失败，不支持超过%1人的群组</translation>
        </message>
        <message>
            <source>Failed to update chat session members. More than %1 of group participants is not supported</source>
            <translation>更新会话成员失败，不支持超过%1人的群组</translation>
        </message>
        <message>
            <source>Failed to create a new chat session</source>
            <translation>创建会话失败</translation>
        </message>
        <message>
            <source>Failed to create, group participant cannot be empty</source>
            <translation>创建失败，群成员不能为空</translation>
        </message>
        <message>
            <source>Failed to initialize chat session, department can not be empty</source>
            <translation>初始化会话失败，部门不能为空</translation>
        </message>
        <message>
            <source>Undefined</source>
            <translation>未定义</translation>
        </message>
        <message>
            <source>No messages in this session</source>
            <translation>该会话没有消息</translation>
        </message>
        <message>
            <source>System message</source>
            <translation>系统消息</translation>
        </message>
        <message>
            <source>Broadcast</source>
            <translation>广播</translation>
        </message>
        <message>
            <source>Failed to leave</source>
            <translation>退出失败</translation>
        </message>
        <message>
            <source>Failed to update member of chat session, errcode: %1</source>
            <translation>更新会话成员失败，错误码：%1</translation>
        </message>
        <message>
            <source>Groups</source>
            <translation>群组</translation>
        </message>
        <message>
            <source>'s chats record</source>
            <translation>的聊天记录</translation>
        </message>
        <message>
            <source>Failed to get access token!</source>
            <translation>获取访问令牌失败！</translation>
        </message>
        <message>
            <source>Failed to open chat session</source>
            <translation>打开会话失败</translation>
        </message>
        <message>
            <source>Failed to modify</source>
            <translation>修改失败</translation>
        </message>
        <message>
            <source>Failed to mark the specified message as &amp;quot;read&amp;quot;</source>
            <translation>将指定消息标为“已读”失败</translation>
        </message>
        <message>
            <source>Failed to mark as read </source>
            <translation>标为已读失败</translation>
        </message>
        <message>
            <source>Failed to delete message</source>
            <translation>删除消息失败</translation>
        </message>
        <message>
            <source>SMS message</source>
            <translation>短信</translation>
        </message>
        <message>
            <source>Unknown message</source>
            <translation>未知消息</translation>
        </message>
        <message>
            <source>File transfer</source>
            <translation>文件传输助手</translation>
        </message>
        <message>
            <source>Business mailbox</source>
            <translation>企业邮箱</translation>
        </message>
        <message>
            <source>%1 Drive</source>
            <translation>%1网盘</translation>
        </message>
        <message>
            <source>OnlineDoc</source>
            <translation>在线文档</translation>
        </message>
        <message>
            <source>%1 don't have  phone number, you can't send SMS to he</source>
            <translation>%1没有手机号，无法给他发送短信</translation>
        </message>
        <message>
            <source>Failed to recall, message has been sent over %1 hours</source>
            <translation>撤回失败，消息已发送超过%1小时</translation>
        </message>
        <message>
            <source>Failed to recall, message has been sent over %1 mins</source>
            <translation>撤回失败，消息已发送超过%1分钟</translation>
        </message>
        <message>
            <source>Vez agent is onilne,can not revoke msg</source>
            <translation>客服在线，无法撤回消息</translation>
        </message>
    </context>
    <context>
        <name>CSessionService</name>
        <message>
            <source>Number of members exceeds limit</source>
            <translation>成员数量超过上限</translation>
        </message>
        <message>
            <source>Member is empty</source>
            <translation>成员为空</translation>
        </message>
        <message>
            <source>Operator is not a group administrator</source>
            <translation>操作者不是群管理员</translation>
        </message>
        <message>
            <source>Can't remove owner</source>
            <translation>不能移除群主</translation>
        </message>
        <message>
            <source>Intranet error</source>
            <translation>内网错误</translation>
        </message>
        <message>
            <source>Chat session does not exist</source>
            <translation>会话不存在</translation>
        </message>
        <message>
            <source>Failed to obtain member relationship</source>
            <translation>获取成员关系失败</translation>
        </message>
        <message>
            <source>Not friend</source>
            <translation>不是好友</translation>
        </message>
        <message>
            <source>Chat session already exist</source>
            <translation>会话已存在</translation>
        </message>
        <message>
            <source>Failed to obtain basic user information</source>
            <translation>获取用户基本信息失败</translation>
        </message>
        <message>
            <source>Illegal operation</source>
            <translation>非法操作</translation>
        </message>
    </context>
    <context>
        <name>CSessionSettingWnd</name>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>Add to frequent contacts</source>
            <translation>添加为常用联系人</translation>
        </message>
        <message>
            <source>Chat session settings</source>
            <translation>会话设置</translation>
        </message>
        <message>
            <source>Add to common group</source>
            <translation>添加为常用群组</translation>
        </message>
        <message>
            <source>Group settings</source>
            <translation>群设置</translation>
        </message>
        <message>
            <source>Allow members to quit</source>
            <translation>允许成员退群</translation>
        </message>
        <message>
            <source>Allow members to invite fellows</source>
            <translation>允许成员邀请他人</translation>
        </message>
        <message>
            <source>Allow members to modify group name</source>
            <translation>允许成员修改群名称</translation>
        </message>
        <message>
            <source>Dismiss this group</source>
            <translation>解散该群</translation>
        </message>
        <message>
            <source>Leave this group</source>
            <translation>退出该群</translation>
        </message>
        <message>
            <source>Become the Group Owner</source>
            <translation>成为群主</translation>
        </message>
        <message>
            <source>Are you sure to dismiss this group?</source>
            <translation>确定要解散该群吗？</translation>
        </message>
        <message>
            <source>Please transfer your ownership before quiting the group.</source>
            <translation>退出群聊前请先转让群主。</translation>
        </message>
        <message>
            <source>Are you sure to leave this group?</source>
            <translation>确定要退出该群吗？</translation>
        </message>
    </context>
    <context>
        <name>CSettingAvatarLabel</name>
        <message>
            <source>Change</source>
            <translation>更换</translation>
        </message>
    </context>
    <context>
        <name>CSettingController</name>
        <message>
            <source>No permission to modify password, please contact your administrator.</source>
            <translation>没有修改密码的权限，请联系管理员。</translation>
        </message>
        <message>
            <source>Show/Hide Velmo</source>
            <translation>显示/隐藏维墨</translation>
        </message>
        <message>
            <source>Screenshot</source>
            <translation>截图</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>Failed to set %1 shortcut key, please reset!</source>
            <translation>设置%1快捷键失败，请重新设置！</translation>
        </message>
        <message>
            <source>The language setting will take effect at the next startup. Restart now?</source>
            <translation>语言设置将在下次启动时生效。是否立即重启？</translation>
        </message>
    </context>
    <context>
        <name>CSettingModel</name>
        <message>
            <source>The user does not exist or has been deleted</source>
            <translation>用户不存在或已被删除</translation>
        </message>
        <message>
            <source>Password Error</source>
            <translation>密码错误</translation>
        </message>
        <message>
            <source>Can't be modified</source>
            <translation>不能修改</translation>
        </message>
        <message>
            <source>Failed to change password</source>
            <translation>修改密码失败</translation>
        </message>
        <message>
            <source>Failed to modify personal information</source>
            <translation>修改个人信息失败</translation>
        </message>
    </context>
    <context>
        <name>CSettingWnd</name>
        <message>
            <source>Personal Info</source>
            <translation>个人信息</translation>
        </message>
        <message>
            <source>General</source>
            <translation>常规</translation>
        </message>
        <message>
            <source>Password</source>
            <translation>密码</translation>
        </message>
        <message>
            <source>Hotkey</source>
            <translation>快捷键</translation>
        </message>
        <message>
            <source>Server</source>
            <translation>服务器</translation>
        </message>
        <message>
            <source>Name:</source>
            <translation>姓名：</translation>
        </message>
        <message>
            <source>Gender:</source>
            <translation>性别：</translation>
        </message>
        <message>
            <source>Male</source>
            <translation>男</translation>
        </message>
        <message>
            <source>Female</source>
            <translation>女</translation>
        </message>
        <message>
            <source>Account:</source>
            <translation>帐号：</translation>
        </message>
        <message>
            <source>Title:</source>
            <translation>职务：</translation>
        </message>
        <message>
            <source>Sign In:</source>
            <translation>登录：</translation>
        </message>
        <message>
            <source>File Storage:</source>
            <translation>文件存储：</translation>
        </message>
        <message>
            <source>Default file save path: </source>
            <translation>默认文件保存路径：</translation>
        </message>
        <message>
            <source>Change</source>
            <translation>更换</translation>
        </message>
        <message>
            <source>Restore default settings</source>
            <translation>恢复默认设置</translation>
        </message>
        <message>
            <source>Download if less than</source>
            <translation>自动下载小于</translation>
        </message>
        <message>
            <source>MB (0-1024)</source>
            <translation>MB 的文件（0-1024）</translation>
        </message>
        <message>
            <source>General:</source>
            <translation>常规：</translation>
        </message>
        <message>
            <source>No operation for</source>
            <translation>无操作超过</translation>
        </message>
        <message>
            <source>minutes, switch my status to "Away".</source>
            <translation>分钟，将我的状态切换为“离开”。</translation>
        </message>
        <message>
            <source>To the new message automatically pop up the chat window</source>
            <translation>收到新消息时自动弹出聊天窗口</translation>
        </message>
        <message>
            <source>Play the tone of the message</source>
            <translation>播放消息提示音</translation>
        </message>
        <message>
            <source>Popup prompt in the lower right corner of the new message</source>
            <translation>新消息在右下角弹出提示</translation>
        </message>
        <message>
            <source>Chat Session:</source>
            <translation>会话：</translation>
        </message>
        <message>
            <source>Allow receiving poke messages</source>
            <translation>允许接收窗口抖动</translation>
        </message>
        <message>
            <source>Doc SendType:</source>
            <translation>文档发送方式：</translation>
        </message>
        <message>
            <source>Local Doc</source>
            <translation>本地文档</translation>
        </message>
        <message>
            <source>OnlineDoc</source>
            <translation>在线文档</translation>
        </message>
        <message>
            <source>Language:</source>
            <translation>语言：</translation>
        </message>
        <message>
            <source>Automatically translate chat conversations</source>
            <translation>自动翻译聊天会话</translation>
        </message>
        <message>
            <source>All messages will be translated automatically.</source>
            <translation>所有消息将自动翻译。</translation>
        </message>
        <message>
            <source>Target language</source>
            <translation>目标语言</translation>
        </message>
        <message>
            <source>Translation display</source>
            <translation>翻译显示</translation>
        </message>
        <message>
            <source>Show original and translated text</source>
            <translation>显示原文和译文</translation>
        </message>
        <message>
            <source>Show translated text only</source>
            <translation>仅显示译文</translation>
        </message>
        <message>
            <source>Font:</source>
            <translation>字体：</translation>
        </message>
        <message>
            <source>Use FreeType (high-quality font rendering)</source>
            <translation>使用 FreeType（高质量字体渲染）</translation>
        </message>
        <message>
            <source>Send message</source>
            <translation>发消息</translation>
        </message>
        <message>
            <source>Show/Hide Velmo</source>
            <translation>显示/隐藏维墨</translation>
        </message>
        <message>
            <source>Screenshot</source>
            <translation>截图</translation>
        </message>
        <message>
            <source>Server Type:</source>
            <translation>服务器类型：</translation>
        </message>
        <message>
            <source>Log in with the server address</source>
            <translation>通过服务器地址登录</translation>
        </message>
        <message>
            <source>Log in with the Corp ID</source>
            <translation>通过总机号登录</translation>
        </message>
        <message>
            <source>Inner host:</source>
            <translation>内网服务器地址：</translation>
        </message>
        <message>
            <source>External network server Address:</source>
            <translation>外网服务器地址：</translation>
        </message>
        <message>
            <source>Port:</source>
            <translation>端口号：</translation>
        </message>
    </context>
    <context>
        <name>CStateModel</name>
        <message>
            <source>on the line</source>
            <translation>在线</translation>
        </message>
    </context>
    <context>
        <name>CTipWnd</name>
        <message>
            <source>Unread</source>
            <translation>未读</translation>
        </message>
    </context>
    <context>
        <name>CTrayController</name>
        <message>
            <source>Velmo: %1</source>
            <translation>%1：%2</translation>
        </message>
        <message>
            <source>&amp;Open</source>
            <translation>打开(&amp;O)</translation>
        </message>
        <message>
            <source>&amp;Unread messages</source>
            <translation>未读消息(&amp;U)</translation>
        </message>
        <message>
            <source>&amp;Exit</source>
            <translation>退出(&amp;E)</translation>
        </message>
    </context>
    <context>
        <name>CWebLoginController</name>
        <message>
            <source>No server is set yet. Please set the server address first.</source>
            <translation>尚未设置服务器，请先设置服务器地址。</translation>
        </message>
        <message>
            <source>Sign in on the server %1 (port %2, enterprise %3)?</source>
            <translation>是否登录服务器%1（端口%2，企业%3）？</translation>
        </message>
        <message>
            <source>This ID is already signed in.</source>
            <translation>该帐号已登录。</translation>
        </message>
        <message>
            <source>The system keyring cannot be reached: your password is not remembered and automatic sign-in is off.</source>
            <translation>无法连接系统密钥环：密码不会被记住，自动登录已关闭。</translation>
        </message>
        <message>
            <source>Failed to get verification code, please fill in the server address first.</source>
            <translation>获取验证码失败，请先填写服务器地址。</translation>
        </message>
        <message>
            <source>Failed to get verification code!</source>
            <translation>获取验证码失败！</translation>
        </message>
        <message>
            <source>Are you sure to delete this account from the list?</source>
            <translation>确定要从列表中删除该帐号吗？</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>The server version is too low and the forgot password function cannot be used, please contact the administrator</source>
            <translation>服务器版本过低，无法使用忘记密码功能，请联系管理员</translation>
        </message>
        <message>
            <source>If the forgotten password feature is not enabled, please contact the administrator</source>
            <translation>忘记密码功能未开启，请联系管理员</translation>
        </message>
        <message>
            <source>Network error!</source>
            <translation>网络错误！</translation>
        </message>
        <message>
            <source>Automatic sign-in failed, please sign in again.</source>
            <translation>自动登录失败，请重新登录。</translation>
        </message>
    </context>
    <context>
        <name>CWebView</name>
        <message>
            <source>message record</source>
            <translation>消息记录</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>"%1" is a program or script. Open it anyway?</source>
            <translation>“%1”是程序或脚本。仍要打开吗？</translation>
        </message>
        <message>
            <source>Copy</source>
            <translation>复制</translation>
        </message>
        <message>
            <source>Save as</source>
            <translation>另存为</translation>
        </message>
        <message>
            <source>Save to Velmo drive</source>
            <translation>保存到维墨网盘</translation>
        </message>
        <message>
            <source>Open</source>
            <translation>打开</translation>
        </message>
        <message>
            <source>Open folder</source>
            <translation>打开文件夹</translation>
        </message>
    </context>
    <context>
        <name>CWholeTextWnd</name>
        <message>
            <source>Whole message</source>
            <translation>完整消息</translation>
        </message>
        <message>
            <source>Copy</source>
            <translation>复制</translation>
        </message>
        <message>
            <source>Show the whole message</source>
            <translation>查看完整消息</translation>
        </message>
    </context>
    <context>
        <name>CWorkspaceController</name>
        <message>
            <source>Common Group</source>
            <translation>常用群组</translation>
        </message>
        <message>
            <source>Common Dept</source>
            <translation>常用部门</translation>
        </message>
        <message>
            <source>Frequent Contacts</source>
            <translation>常用联系人</translation>
        </message>
        <message>
            <source>Remind contacts when online</source>
            <translation>上线提醒</translation>
        </message>
    </context>
    <context>
        <name>CWorkspaceModel</name>
        <message>
            <source>Failed to add common dept</source>
            <translation>添加常用部门失败</translation>
        </message>
        <message>
            <source>Failed to remove common dept</source>
            <translation>移除常用部门失败</translation>
        </message>
    </context>
    <context>
        <name>GroupSettingWnd</name>
        <message>
            <source>Group settings</source>
            <translation>群设置</translation>
        </message>
        <message>
            <source>Avatar setting:</source>
            <translation>群头像：</translation>
        </message>
        <message>
            <source>TextLabel</source>
            <translation>TextLabel</translation>
        </message>
        <message>
            <source>Chat session:</source>
            <translation>会话：</translation>
        </message>
        <message>
            <source>Enable "Mute notifications"</source>
            <translation>开启“消息免打扰”</translation>
        </message>
        <message>
            <source>Add to common groups</source>
            <translation>添加为常用群组</translation>
        </message>
        <message>
            <source>Automatic translation</source>
            <translation>自动翻译</translation>
        </message>
        <message>
            <source>Group owner:</source>
            <translation>群主：</translation>
        </message>
        <message>
            <source>Permission:</source>
            <translation>权限：</translation>
        </message>
        <message>
            <source>Allow "Invite fellows"</source>
            <translation>允许“邀请他人”</translation>
        </message>
        <message>
            <source>Allow "Quit Group"</source>
            <translation>允许“退出群聊”</translation>
        </message>
        <message>
            <source>Allow "Modify Group Name"</source>
            <translation>允许“修改群名称”</translation>
        </message>
        <message>
            <source>Mute Settings:</source>
            <translation>禁言设置：</translation>
        </message>
        <message>
            <source>Ban All</source>
            <translation>全员禁言</translation>
        </message>
        <message>
            <source>Add a whitelist</source>
            <translation>添加白名单</translation>
        </message>
        <message>
            <source>Members of the whitelist may make statements</source>
            <translation>白名单成员可以发言</translation>
        </message>
        <message>
            <source>App Permission:</source>
            <translation>应用权限：</translation>
        </message>
        <message>
            <source>Group space upload permissions</source>
            <translation>群空间上传权限</translation>
        </message>
        <message>
            <source>Allow everyone</source>
            <translation>允许所有人</translation>
        </message>
        <message>
            <source>Only administrators are allowed</source>
            <translation>仅允许管理员</translation>
        </message>
        <message>
            <source>Announcement</source>
            <translation>群公告</translation>
        </message>
        <message>
            <source>Only administrator can edit</source>
            <translation>仅管理员可编辑</translation>
        </message>
        <message>
            <source>Allow selected member to edit</source>
            <translation>允许指定成员编辑</translation>
        </message>
        <message>
            <source>Select</source>
            <translation>选择</translation>
        </message>
        <message>
            <source>Other:</source>
            <translation>其他：</translation>
        </message>
        <message>
            <source>Dismiss this group</source>
            <translation>解散该群</translation>
        </message>
        <message>
            <source>Leave this group</source>
            <translation>退出该群</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>确定</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>取消</translation>
        </message>
    </context>
    <context>
        <name>IMsgBaseItem</name>
        <message>
            <source>&lt;font color = #7F7F7F &gt;%1&lt;/font&gt;</source>
            <translation>&lt;font color = #7F7F7F &gt;%1&lt;/font&gt;</translation>
        </message>
        <message>
            <source>&lt;font color = #7F7F7F&gt;%1&lt;/font&gt;</source>
            <translation>&lt;font color = #7F7F7F&gt;%1&lt;/font&gt;</translation>
        </message>
    </context>
    <context>
        <name>MiniSessListDelegate</name>
        <message>
            <source>[You're mentioned]</source>
            <translation>[有人@我]</translation>
        </message>
        <message>
            <source>Announcement is pending confirmation</source>
            <translation>公告待确认</translation>
        </message>
    </context>
    <context>
        <name>MsgListDelegate</name>
        <message>
            <source>'s chats record</source>
            <translation>的聊天记录</translation>
        </message>
    </context>
    <context>
        <name>NotifyWebPage</name>
        <message>
            <source>Allow %1 to share your screen?</source>
            <translation>允许%1共享你的屏幕吗？</translation>
        </message>
        <message>
            <source>Allow %1 to use your camera and microphone?</source>
            <translation>允许%1使用你的摄像头和麦克风吗？</translation>
        </message>
        <message>
            <source>Permission Request</source>
            <translation>权限请求</translation>
        </message>
        <message>
            <source>Allow %1 to open all %2 links?</source>
            <translation>允许%1打开所有%2链接吗？</translation>
        </message>
    </context>
    <context>
        <name>Picvue</name>
        <message>
            <source>Picture</source>
            <translation>图片</translation>
        </message>
        <message>
            <source>Previous</source>
            <translation>上一张</translation>
        </message>
        <message>
            <source>Next</source>
            <translation>下一张</translation>
        </message>
        <message>
            <source>The picture cannot be shown</source>
            <translation>无法显示这张图片</translation>
        </message>
        <message>
            <source>The picture is too large to show (%1 x %2)</source>
            <translation>图片太大，无法显示（%1 × %2）</translation>
        </message>
        <message>
            <source>Loading...</source>
            <translation>正在加载…</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>关闭</translation>
        </message>
    </context>
    <context>
        <name>QCoreApplication</name>
        <message>
            <source>[Online Doc]</source>
            <translation>[在线文档]</translation>
        </message>
        <message>
            <source>Are you sure to delete the selected message history?</source>
            <translation>确定要删除所选的消息记录吗？</translation>
        </message>
        <message>
            <source>All (*)</source>
            <translation>所有文件 (*)</translation>
        </message>
    </context>
    <context>
        <name>QObject</name>
        <message>
            <source>There is no address to open.</source>
            <translation>没有可以打开的地址。</translation>
        </message>
        <message>
            <source>This link was not opened: only web addresses open outside the client.</source>
            <translation>此链接未打开：只有网页地址可以在客户端以外打开。</translation>
        </message>
        <message>
            <source>This link was not opened: it would carry your sign-in token to another site.</source>
            <translation>此链接未打开：它会把你的登录凭证带到其他网站。</translation>
        </message>
        <message>
            <source>This link was not opened: its address hides where it leads.</source>
            <translation>此链接未打开：它的地址隐藏了真实去向。</translation>
        </message>
        <message>
            <source>This link was not opened: its address is too long to hand to a web browser.</source>
            <translation>此链接未打开：它的地址太长，无法交给网页浏览器。</translation>
        </message>
        <message>
            <source>This address was not opened: only web pages open in the client.</source>
            <translation>此地址未打开：客户端中只能打开网页。</translation>
        </message>
        <message>
            <source>The link could not be opened: no web browser is set up on this computer.</source>
            <translation>无法打开此链接：这台电脑上没有设置网页浏览器。</translation>
        </message>
        <message>
            <source>Picture too large to preview
%1 x %2</source>
            <translation>图片太大，无法预览
%1 × %2</translation>
        </message>
        <message>
            <source>[This message is too large to show]</source>
            <translation>[此消息过大，无法显示]</translation>
        </message>
        <message>
            <source>[Unknown Message! Please update client to view]</source>
            <translation>[未知消息！请升级客户端后查看]</translation>
        </message>
        <message>
            <source>[Voice]</source>
            <translation>[语音]</translation>
        </message>
        <message>
            <source>[Video]</source>
            <translation>[视频]</translation>
        </message>
        <message>
            <source>[Voice/video call]</source>
            <translation>[语音/视频通话]</translation>
        </message>
        <message>
            <source>[Image]</source>
            <translation>[图片]</translation>
        </message>
        <message>
            <source>[File]</source>
            <translation>[文件]</translation>
        </message>
        <message>
            <source>Report Reminder</source>
            <translation>汇报提醒</translation>
        </message>
        <message>
            <source>You recalled a message</source>
            <translation>你撤回了一条消息</translation>
        </message>
        <message>
            <source> Recalled a message</source>
            <translation>撤回了一条消息</translation>
        </message>
        <message>
            <source>[Poll]</source>
            <translation>[投票]</translation>
        </message>
        <message>
            <source>[Location message]</source>
            <translation>[位置消息]</translation>
        </message>
        <message>
            <source>[Remote Desktop]</source>
            <translation>[远程桌面]</translation>
        </message>
        <message>
            <source>[Network disk] %1</source>
            <translation>[网盘] %1</translation>
        </message>
        <message>
            <source>[Online Doc] %1</source>
            <translation>[在线文档] %1</translation>
        </message>
        <message>
            <source>[Folder] %1</source>
            <translation>[文件夹] %1</translation>
        </message>
        <message>
            <source>[Chat history]</source>
            <translation>[聊天记录]</translation>
        </message>
        <message>
            <source>[image]</source>
            <translation>[图片]</translation>
        </message>
        <message>
            <source>[link]</source>
            <translation>[链接]</translation>
        </message>
        <message>
            <source>cancel</source>
            <translation>取消</translation>
        </message>
        <message>
            <source>save</source>
            <translation>保存</translation>
        </message>
        <message>
            <source>send</source>
            <translation>发送</translation>
        </message>
        <message>
            <source>open</source>
            <translation>打开</translation>
        </message>
        <message>
            <source>[Retmote Desktop]</source>
            <translation>[远程桌面]</translation>
        </message>
        <message>
            <source>Network disk</source>
            <translation>网盘</translation>
        </message>
        <message>
            <source>[Online doc]</source>
            <translation>[在线文档]</translation>
        </message>
        <message>
            <source>[Sticker]</source>
            <translation>[表情]</translation>
        </message>
        <message>
            <source>[New system sticker not supported, please update the current version]</source>
            <translation>[暂不支持的新系统表情，请升级当前版本]</translation>
        </message>
        <message>
            <source>[Voice messages, please use the mobile client to view]</source>
            <translation>[语音消息，请使用手机客户端查看]</translation>
        </message>
        <message>
            <source>[Video messages, please use the mobile client to view]</source>
            <translation>[视频消息，请使用手机客户端查看]</translation>
        </message>
        <message>
            <source>[Location messages, please use the mobile client to view]</source>
            <translation>[位置消息，请使用手机客户端查看]</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>Remote Assistance needs administrator privileges, which cannot be obtained on this computer.</source>
            <translation>远程协助需要管理员权限，在这台电脑上无法获得。</translation>
        </message>
        <message>
            <source>To use Remote Assistance, you need to obtain some administrator privileges. Do you want to perform UAC authorization?</source>
            <translation>使用远程协助需要获得部分管理员权限，是否进行授权？</translation>
        </message>
        <message>
            <source>Reply</source>
            <translation>回复</translation>
        </message>
        <message>
            <source>Administrator recalled %1's message</source>
            <translation>管理员撤回了%1的消息</translation>
        </message>
        <message>
            <source>Group owner recalled %1's message</source>
            <translation>群主撤回了%1的消息</translation>
        </message>
        <message>
            <source>Group owner recalled your message</source>
            <translation>群主撤回了你的消息</translation>
        </message>
        <message>
            <source>Offline</source>
            <translation>离线</translation>
        </message>
        <message>
            <source>Online</source>
            <translation>在线</translation>
        </message>
        <message>
            <source>Web Online</source>
            <translation>网页在线</translation>
        </message>
        <message>
            <source>VEZ Online</source>
            <translation>VEZ在线</translation>
        </message>
        <message>
            <source>Mobile Online</source>
            <translation>手机在线</translation>
        </message>
        <message>
            <source>Leave</source>
            <translation>离开</translation>
        </message>
        <message>
            <source>Mac Online</source>
            <translation>Mac在线</translation>
        </message>
        <message>
            <source>All members have read</source>
            <translation>全部已读</translation>
        </message>
        <message>
            <source>Read</source>
            <translation>已读</translation>
        </message>
        <message>
            <source>%1 unread</source>
            <translation>%1人未读</translation>
        </message>
        <message>
            <source>Unread</source>
            <translation>未读</translation>
        </message>
        <message>
            <source>Save as</source>
            <translation>另存为</translation>
        </message>
        <message>
            <source>Select folder</source>
            <translation>选择文件夹</translation>
        </message>
        <message>
            <source>Network disk upload</source>
            <translation>网盘上传</translation>
        </message>
        <message>
            <source>Network disk download</source>
            <translation>网盘下载</translation>
        </message>
        <message>
            <source>send file</source>
            <translation>发送文件</translation>
        </message>
        <message>
            <source>Yesterday</source>
            <translation>昨天</translation>
        </message>
        <message>
            <source>Unkown</source>
            <translation>未知</translation>
        </message>
        <message>
            <source>Facepalm</source>
            <translation>捂脸</translation>
        </message>
        <message>
            <source>LoL</source>
            <translation>笑哭</translation>
        </message>
        <message>
            <source>Happy</source>
            <translation>开心</translation>
        </message>
        <message>
            <source>Awesome</source>
            <translation>666</translation>
        </message>
        <message>
            <source>Yeah!</source>
            <translation>耶</translation>
        </message>
        <message>
            <source>Congratulations</source>
            <translation>恭喜</translation>
        </message>
        <message>
            <source>Cheers</source>
            <translation>干杯</translation>
        </message>
        <message>
            <source>PushGlasses</source>
            <translation>推眼镜</translation>
        </message>
        <message>
            <source>Puzzling</source>
            <translation>疑惑</translation>
        </message>
        <message>
            <source>Roger</source>
            <translation>收到</translation>
        </message>
        <message>
            <source>Salute2</source>
            <translation>敬礼</translation>
        </message>
        <message>
            <source>Drink Cola</source>
            <translation>喝可乐</translation>
        </message>
        <message>
            <source>Shoot</source>
            <translation>射门</translation>
        </message>
        <message>
            <source>Doge</source>
            <translation>旺柴</translation>
        </message>
        <message>
            <source>Smile</source>
            <translation>微笑</translation>
        </message>
        <message>
            <source>Grimace</source>
            <translation>撇嘴</translation>
        </message>
        <message>
            <source>Drool</source>
            <translation>色</translation>
        </message>
        <message>
            <source>Scowl</source>
            <translation>发呆</translation>
        </message>
        <message>
            <source>CoolGuy</source>
            <translation>得意</translation>
        </message>
        <message>
            <source>Sob</source>
            <translation>流泪</translation>
        </message>
        <message>
            <source>Shy</source>
            <translation>害羞</translation>
        </message>
        <message>
            <source>Silent</source>
            <translation>闭嘴</translation>
        </message>
        <message>
            <source>Sleep</source>
            <translation>睡</translation>
        </message>
        <message>
            <source>Cry</source>
            <translation>大哭</translation>
        </message>
        <message>
            <source>Awkward</source>
            <translation>尴尬</translation>
        </message>
        <message>
            <source>Angry</source>
            <translation>发怒</translation>
        </message>
        <message>
            <source>Tongue</source>
            <translation>调皮</translation>
        </message>
        <message>
            <source>Grin</source>
            <translation>呲牙</translation>
        </message>
        <message>
            <source>Astonish</source>
            <translation>惊讶</translation>
        </message>
        <message>
            <source>Frown</source>
            <translation>难过</translation>
        </message>
        <message>
            <source>Cool</source>
            <translation>酷</translation>
        </message>
        <message>
            <source>Shame</source>
            <translation>冷汗</translation>
        </message>
        <message>
            <source>Scream</source>
            <translation>抓狂</translation>
        </message>
        <message>
            <source>Puke</source>
            <translation>吐</translation>
        </message>
        <message>
            <source>Chuckle</source>
            <translation>偷笑</translation>
        </message>
        <message>
            <source>Joyful</source>
            <translation>愉快</translation>
        </message>
        <message>
            <source>Slight</source>
            <translation>白眼</translation>
        </message>
        <message>
            <source>Smug</source>
            <translation>傲慢</translation>
        </message>
        <message>
            <source>Hunger</source>
            <translation>饥饿</translation>
        </message>
        <message>
            <source>Drowsy</source>
            <translation>困</translation>
        </message>
        <message>
            <source>Panic</source>
            <translation>惊恐</translation>
        </message>
        <message>
            <source>Sweat</source>
            <translation>流汗</translation>
        </message>
        <message>
            <source>Laugh</source>
            <translation>憨笑</translation>
        </message>
        <message>
            <source>Commando</source>
            <translation>悠闲</translation>
        </message>
        <message>
            <source>Strive</source>
            <translation>奋斗</translation>
        </message>
        <message>
            <source>Scold</source>
            <translation>咒骂</translation>
        </message>
        <message>
            <source>Shocked</source>
            <translation>疑问</translation>
        </message>
        <message>
            <source>Hiss</source>
            <translation>嘘</translation>
        </message>
        <message>
            <source>Dizzy</source>
            <translation>晕</translation>
        </message>
        <message>
            <source>Crazy</source>
            <translation>疯了</translation>
        </message>
        <message>
            <source>Toasted</source>
            <translation>衰</translation>
        </message>
        <message>
            <source>Skull</source>
            <translation>骷髅</translation>
        </message>
        <message>
            <source>Hammer</source>
            <translation>敲打</translation>
        </message>
        <message>
            <source>Bye</source>
            <translation>再见</translation>
        </message>
        <message>
            <source>Speechless</source>
            <translation>无语</translation>
        </message>
        <message>
            <source>NosePick</source>
            <translation>抠鼻</translation>
        </message>
        <message>
            <source>Clap</source>
            <translation>鼓掌</translation>
        </message>
        <message>
            <source>Embarrass</source>
            <translation>糗大了</translation>
        </message>
        <message>
            <source>Trick</source>
            <translation>坏笑</translation>
        </message>
        <message>
            <source>Bah!L</source>
            <translation>左哼哼</translation>
        </message>
        <message>
            <source>Bah!R</source>
            <translation>右哼哼</translation>
        </message>
        <message>
            <source>Yawn</source>
            <translation>哈欠</translation>
        </message>
        <message>
            <source>Pooh-pooh</source>
            <translation>鄙视</translation>
        </message>
        <message>
            <source>Shrunken</source>
            <translation>委屈</translation>
        </message>
        <message>
            <source>TearingUp</source>
            <translation>快哭了</translation>
        </message>
        <message>
            <source>Sly</source>
            <translation>阴险</translation>
        </message>
        <message>
            <source>Kiss</source>
            <translation>亲亲</translation>
        </message>
        <message>
            <source>Scare</source>
            <translation>吓</translation>
        </message>
        <message>
            <source>Whimper</source>
            <translation>可怜</translation>
        </message>
        <message>
            <source>Oh</source>
            <translation>哦</translation>
        </message>
        <message>
            <source>Peep</source>
            <translation>偷看</translation>
        </message>
        <message>
            <source>Onlooker</source>
            <translation>吃瓜</translation>
        </message>
        <message>
            <source>Puzzled</source>
            <translation>问号脸</translation>
        </message>
        <message>
            <source>Smugshrug</source>
            <translation>摊手</translation>
        </message>
        <message>
            <source>Jealous</source>
            <translation>酸了</translation>
        </message>
        <message>
            <source>Snort</source>
            <translation>哼</translation>
        </message>
        <message>
            <source>WeWillSee</source>
            <translation>让我看看</translation>
        </message>
        <message>
            <source>CrazyBusy</source>
            <translation>忙疯了</translation>
        </message>
        <message>
            <source>Dark Circles</source>
            <translation>黑眼圈</translation>
        </message>
        <message>
            <source>Baldness</source>
            <translation>秃头</translation>
        </message>
        <message>
            <source>Please</source>
            <translation>拜托</translation>
        </message>
        <message>
            <source>Respect</source>
            <translation>佩服</translation>
        </message>
        <message>
            <source>Hug</source>
            <translation>拥抱</translation>
        </message>
        <message>
            <source>RaiseHands</source>
            <translation>举手</translation>
        </message>
        <message>
            <source>ThumbsUp</source>
            <translation>强</translation>
        </message>
        <message>
            <source>ThumbsDown</source>
            <translation>弱</translation>
        </message>
        <message>
            <source>Shake</source>
            <translation>握手</translation>
        </message>
        <message>
            <source>Peace</source>
            <translation>胜利</translation>
        </message>
        <message>
            <source>Salute</source>
            <translation>抱拳</translation>
        </message>
        <message>
            <source>Beckon</source>
            <translation>勾引</translation>
        </message>
        <message>
            <source>Fist</source>
            <translation>拳头</translation>
        </message>
        <message>
            <source>Poor</source>
            <translation>差劲</translation>
        </message>
        <message>
            <source>LoveYou</source>
            <translation>爱你</translation>
        </message>
        <message>
            <source>NO</source>
            <translation>NO</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>确定</translation>
        </message>
        <message>
            <source>FingerHeart</source>
            <translation>比心</translation>
        </message>
        <message>
            <source>Flower</source>
            <translation>花</translation>
        </message>
        <message>
            <source>Rose</source>
            <translation>玫瑰</translation>
        </message>
        <message>
            <source>Wilt</source>
            <translation>凋谢</translation>
        </message>
        <message>
            <source>Lips</source>
            <translation>嘴唇</translation>
        </message>
        <message>
            <source>Heart</source>
            <translation>爱心</translation>
        </message>
        <message>
            <source>BrokenHeart</source>
            <translation>心碎</translation>
        </message>
        <message>
            <source>Coffee</source>
            <translation>咖啡</translation>
        </message>
        <message>
            <source>MilkTea</source>
            <translation>奶茶</translation>
        </message>
        <message>
            <source>Coke</source>
            <translation>可乐</translation>
        </message>
        <message>
            <source>Beer</source>
            <translation>啤酒</translation>
        </message>
        <message>
            <source>Watermelon</source>
            <translation>西瓜</translation>
        </message>
        <message>
            <source>Cake</source>
            <translation>蛋糕</translation>
        </message>
        <message>
            <source>PinkCake</source>
            <translation>粉色蛋糕</translation>
        </message>
        <message>
            <source>Celebrating</source>
            <translation>庆祝</translation>
        </message>
        <message>
            <source>Gift</source>
            <translation>礼物</translation>
        </message>
        <message>
            <source>Firecracker</source>
            <translation>爆竹</translation>
        </message>
        <message>
            <source>RedPacket</source>
            <translation>红包</translation>
        </message>
        <message>
            <source>Broadcast</source>
            <translation>广播</translation>
        </message>
        <message>
            <source>Lightning</source>
            <translation>闪电</translation>
        </message>
        <message>
            <source>Bomb</source>
            <translation>炸弹</translation>
        </message>
        <message>
            <source>Football</source>
            <translation>足球</translation>
        </message>
        <message>
            <source>Basketball</source>
            <translation>篮球</translation>
        </message>
        <message>
            <source>Pingpong</source>
            <translation>乒乓</translation>
        </message>
        <message>
            <source>Pig</source>
            <translation>猪头</translation>
        </message>
        <message>
            <source>Ladybug</source>
            <translation>瓢虫</translation>
        </message>
        <message>
            <source>Moon</source>
            <translation>月亮</translation>
        </message>
        <message>
            <source>Sun</source>
            <translation>太阳</translation>
        </message>
        <message>
            <source>Poop</source>
            <translation>便便</translation>
        </message>
        <message>
            <source>Knife</source>
            <translation>刀</translation>
        </message>
        <message>
            <source>Rice</source>
            <translation>饭</translation>
        </message>
        <message>
            <source>Love</source>
            <translation>爱情</translation>
        </message>
        <message>
            <source>Kissing</source>
            <translation>飞吻</translation>
        </message>
        <message>
            <source>Waddle</source>
            <translation>跳跳</translation>
        </message>
        <message>
            <source>Tremble</source>
            <translation>发抖</translation>
        </message>
        <message>
            <source>Aaagh!</source>
            <translation>怄火</translation>
        </message>
        <message>
            <source>Twirl</source>
            <translation>转圈</translation>
        </message>
        <message>
            <source>Kowtow</source>
            <translation>磕头</translation>
        </message>
        <message>
            <source>Back</source>
            <translation>回头</translation>
        </message>
        <message>
            <source>RopeSkipping</source>
            <translation>跳绳</translation>
        </message>
        <message>
            <source>Surrender</source>
            <translation>投降</translation>
        </message>
        <message>
            <source>Excitement</source>
            <translation>激动</translation>
        </message>
        <message>
            <source>Flurry</source>
            <translation>乱舞</translation>
        </message>
        <message>
            <source>Taiji-L</source>
            <translation>左太极</translation>
        </message>
        <message>
            <source>Taiji-R</source>
            <translation>右太极</translation>
        </message>
        <message>
            <source>Cleaver</source>
            <translation>菜刀</translation>
        </message>
        <message>
            <source>FaceSlap</source>
            <translation>打脸</translation>
        </message>
        <message>
            <source>ActingCute</source>
            <translation>卖萌</translation>
        </message>
        <message>
            <source>Spurting</source>
            <translation>喷血</translation>
        </message>
        <message>
            <source>Surprise</source>
            <translation>惊喜</translation>
        </message>
        <message>
            <source>Afflatus</source>
            <translation>灵感</translation>
        </message>
        <message>
            <source>Thanks</source>
            <translation>感谢</translation>
        </message>
        <message>
            <source>Helpless</source>
            <translation>无奈</translation>
        </message>
        <message>
            <source>[Emoticons that are not supported, please update the current version]</source>
            <translation>[暂不支持的表情，请升级当前版本]</translation>
        </message>
        <message>
            <source>[Picture]</source>
            <translation>[图片]</translation>
        </message>
        <message>
            <source>[Audio]</source>
            <translation>[语音]</translation>
        </message>
        <message>
            <source>[video]</source>
            <translation>[视频]</translation>
        </message>
        <message>
            <source>[Link]</source>
            <translation>[链接]</translation>
        </message>
        <message>
            <source>[Recall the message]</source>
            <translation>[撤回了一条消息]</translation>
        </message>
        <message>
            <source>[Vote]</source>
            <translation>[投票]</translation>
        </message>
        <message>
            <source>[Mailbox]</source>
            <translation>[邮件]</translation>
        </message>
        <message>
            <source>[Remote assistance]</source>
            <translation>[远程协助]</translation>
        </message>
        <message>
            <source>[Network disk]</source>
            <translation>[网盘]</translation>
        </message>
        <message>
            <source>Announcement</source>
            <translation>公告</translation>
        </message>
        <message>
            <source>[You're mentioned]</source>
            <translation>[有人@我]</translation>
        </message>
        <message>
            <source>[emoji]</source>
            <translation>[表情]</translation>
        </message>
        <message>
            <source>Velmo Tip</source>
            <translation>维墨提示</translation>
        </message>
        <message>
            <source>The password has expired, please change the password again</source>
            <translation>密码已过期，请重新修改密码</translation>
        </message>
        <message>
            <source>The password will expire after %1 days, please change the password again</source>
            <translation>密码将在%1天后过期，请重新修改密码</translation>
        </message>
        <message>
            <source>Display all</source>
            <translation>显示全部</translation>
        </message>
        <message>
            <source>Velmo: %1</source>
            <translation>%1：%2</translation>
        </message>
    </context>
    <context>
        <name>QScrollArea</name>
        <message>
            <source>- Not Filled -</source>
            <translation>- 未填写 -</translation>
        </message>
    </context>
    <context>
        <name>ReceiptMemberTabs</name>
        <message>
            <source>Start a group chat</source>
            <translation>发起群聊</translation>
        </message>
    </context>
    <context>
        <name>SearchListItemDelegate</name>
        <message>
            <source>Dimission</source>
            <translation>离职</translation>
        </message>
        <message>
            <source>Total</source>
            <translation>共</translation>
        </message>
        <message>
            <source>members</source>
            <translation>名成员</translation>
        </message>
        <message>
            <source>contain:</source>
            <translation>包含：</translation>
        </message>
        <message>
            <source>Go to Advanced Search</source>
            <translation>前往高级搜索</translation>
        </message>
        <message>
            <source>Find the chat log,file</source>
            <translation>查找聊天记录、文件</translation>
        </message>
    </context>
    <context>
        <name>SearchListModel</name>
        <message>
            <source>Display all</source>
            <translation>显示全部</translation>
        </message>
        <message>
            <source>Hide</source>
            <translation>收起</translation>
        </message>
    </context>
    <context>
        <name>WebLoginWnd</name>
        <message>
            <source>Setting</source>
            <translation>服务器设置</translation>
        </message>
        <message>
            <source>Change password</source>
            <translation>修改密码</translation>
        </message>
        <message>
            <source>Velmo</source>
            <translation>维墨即时通</translation>
        </message>
        <message>
            <source>Domain or IP address</source>
            <translation>域名或者IP地址</translation>
        </message>
    </context>
    <context>
        <name>WebWndController</name>
        <message>
            <source>Group files</source>
            <translation>群文件</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>Closing the window will terminate the file transmission,proceed?</source>
            <translation>关闭窗口将终止文件传输，是否继续？</translation>
        </message>
        <message>
            <source>Save to Velmo drive</source>
            <translation>保存到维墨网盘</translation>
        </message>
    </context>
    <context>
        <name>global_search_enter</name>
        <message>
            <source>Form</source>
            <translation>窗体</translation>
        </message>
        <message>
            <source>Go to Advanced Search</source>
            <translation>前往高级搜索</translation>
        </message>
        <message>
            <source>Find the chat log,file</source>
            <translation>查找聊天记录、文件</translation>
        </message>
    </context>
    <context>
        <name>main</name>
        <message>
            <source>Velmo</source>
            <translation>维墨</translation>
        </message>
    </context>
</TS>
