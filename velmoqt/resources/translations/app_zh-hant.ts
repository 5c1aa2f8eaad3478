<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
    <context>
        <name></name>
        <message>
            <source>send file</source>
            <translation>傳送檔案</translation>
        </message>
        <message>
            <source>Select folder</source>
            <translation>選擇資料夾</translation>
        </message>
    </context>
    <context>
        <name>AvatarSelectWnd</name>
        <message>
            <source>Profile Photo Setting</source>
            <translation>大頭貼設定</translation>
        </message>
        <message>
            <source>You can zoom in/out the picture with the mouse wheel</source>
            <translation>可透過滑鼠滾輪放大/縮小圖片</translation>
        </message>
        <message>
            <source>Upload</source>
            <translation>上傳</translation>
        </message>
        <message>
            <source>Default</source>
            <translation>預設</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>確定</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>取消</translation>
        </message>
        <message>
            <source>Change Profile Photo</source>
            <translation>更換大頭貼</translation>
        </message>
        <message>
            <source>Images (*.bmp *.jpg *.jpeg *.gif *.png *.ico)</source>
            <translation>圖片 (*.bmp *.jpg *.jpeg *.gif *.png *.ico)</translation>
        </message>
        <message>
            <source>The picture "%1" cannot be read. Please choose another one.</source>
            <translation>無法讀取圖片「%1」，請另選一張。</translation>
        </message>
    </context>
    <context>
        <name>Brand</name>
        <message>
            <source>Velmo</source>
            <translation>維墨</translation>
        </message>
        <message>
            <source>VelmoEnOnly</source>
            <translation>Velmo</translation>
        </message>
        <message>
            <source>VelmoZhOnly</source>
            <translation>維墨</translation>
        </message>
        <message>
            <source>VelmoIM</source>
            <translation>維墨即時通</translation>
        </message>
        <message>
            <source>VelmoIMEnOnly</source>
            <translation>Velmo</translation>
        </message>
        <message>
            <source>VelmoIMZhOnly</source>
            <translation>維墨即時通</translation>
        </message>
    </context>
    <context>
        <name>CAboutWnd</name>
        <message>
            <source>About Velmo</source>
            <translation>關於</translation>
        </message>
        <message>
            <source>Feedback</source>
            <translation>意見回饋</translation>
        </message>
        <message>
            <source>Check for updates</source>
            <translation>檢查更新</translation>
        </message>
        <message>
            <source>New Features</source>
            <translation>新功能</translation>
        </message>
        <message>
            <source>Copyright © Velmo. All rights reserved.</source>
            <translation>版權所有 © 維墨。保留所有權利。</translation>
        </message>
        <message>
            <source>Build %1</source>
            <translation>組建 %1</translation>
        </message>
        <message>
            <source>Velmo V%1</source>
            <translation>%1 V%2</translation>
        </message>
        <message>
            <source>Updates cannot be checked here: the update program is not installed. Ask your administrator for the latest version.</source>
            <translation>無法在此檢查更新：未安裝更新程式。請向管理員索取最新版本。</translation>
        </message>
    </context>
    <context>
        <name>CAnnouncementDetailWnd</name>
        <message>
            <source>Group announcement details</source>
            <translation>群組公告詳情</translation>
        </message>
        <message>
            <source>The group announcement needs to confirm the receipt</source>
            <translation>此群組公告需要確認收到</translation>
        </message>
        <message>
            <source>Announcement subject:</source>
            <translation>公告標題：</translation>
        </message>
        <message>
            <source>Input subject (Max. 50 words)</source>
            <translation>輸入標題（最多50字）</translation>
        </message>
        <message>
            <source>Announcement content:</source>
            <translation>公告內容：</translation>
        </message>
        <message>
            <source>Input content (Max. 500 words)</source>
            <translation>輸入內容（最多500字）</translation>
        </message>
        <message>
            <source>Edit</source>
            <translation>編輯</translation>
        </message>
        <message>
            <source>Received</source>
            <translation>收到</translation>
        </message>
        <message>
            <source>Delete</source>
            <translation>刪除</translation>
        </message>
        <message>
            <source>Notify all members</source>
            <translation>通知全體成員</translation>
        </message>
        <message>
            <source>Needs confirmation from member</source>
            <translation>需要成員確認</translation>
        </message>
        <message>
            <source>Post</source>
            <translation>發布</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>取消</translation>
        </message>
        <message>
            <source>Updated</source>
            <translation>更新於</translation>
        </message>
        <message>
            <source>Edit announcement</source>
            <translation>編輯公告</translation>
        </message>
        <message>
            <source>The new announcement will overwrite the original announcement, and the person who has already signed for the receipt needs to sign again.</source>
            <translation>新公告將覆蓋原公告，已確認收到的成員需要重新確認。</translation>
        </message>
        <message>
            <source>The new announcement does not need to be confirmed by all employees.</source>
            <translation>新公告不需要全員確認。</translation>
        </message>
        <message>
            <source>The new announcement needs to be confirmed by all employees.</source>
            <translation>新公告需要全員確認。</translation>
        </message>
        <message>
            <source>Are you sure to reissue the announcement?</source>
            <translation>確定要重新發布公告嗎？</translation>
        </message>
        <message>
            <source>Checked</source>
            <translation>已確認</translation>
        </message>
        <message>
            <source>You have checked</source>
            <translation>你已確認</translation>
        </message>
        <message>
            <source>Confirm receipt</source>
            <translation>確認收到</translation>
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
            <translation>公告將對全體群組成員可見，確定發布嗎？</translation>
        </message>
        <message>
            <source>Are you sure to delete the announcement?</source>
            <translation>確定要刪除此公告嗎？</translation>
        </message>
    </context>
    <context>
        <name>CApiError</name>
        <message>
            <source>The login information is expired, please log in again</source>
            <translation>登入資訊已過期，請重新登入</translation>
        </message>
        <message>
            <source>Unable to get the server address for logging in</source>
            <translation>無法取得登入伺服器位址</translation>
        </message>
        <message>
            <source>Failed to connect to the server, please try again later</source>
            <translation>連接伺服器失敗，請稍後重試</translation>
        </message>
        <message>
            <source>Connection has been reset</source>
            <translation>連接已被重置</translation>
        </message>
        <message>
            <source>Password has expired, please re-enter</source>
            <translation>密碼已過期，請重新輸入</translation>
        </message>
        <message>
            <source>Failed to get the information of the server for logging in, please check the network</source>
            <translation>取得登入伺服器資訊失敗，請檢查網路</translation>
        </message>
        <message>
            <source>The server's certificate is not trusted, please check the server address or contact the administrator</source>
            <translation>伺服器憑證不受信任，請檢查伺服器位址或聯絡管理員</translation>
        </message>
        <message>
            <source>Unable to access the target interface, please check network</source>
            <translation>無法訪問目標接口，請檢查網路</translation>
        </message>
        <message>
            <source>Unable to parse the returned data, please try again later</source>
            <translation>無法解析返回的資料，請稍後重試</translation>
        </message>
        <message>
            <source>Unknown error</source>
            <translation>未知錯誤</translation>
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
            <translation>設定</translation>
        </message>
        <message>
            <source>Open folder</source>
            <translation>開啟資料夾</translation>
        </message>
        <message>
            <source>Launch Velmo when system starts</source>
            <translation>開機時自動啟動%1</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>If you do not migrate the chat history to the default path, you need to copy the files in the original directory to the new directory to prevent the loss of pictures and files.</source>
            <translation>若不將聊天記錄移轉至預設路徑，需將原目錄中的檔案複製到新目錄，以免圖片和檔案遺失。</translation>
        </message>
        <message>
            <source>Select folder</source>
            <translation>選擇資料夾</translation>
        </message>
        <message>
            <source>Change Profile Photo</source>
            <translation>更換大頭貼</translation>
        </message>
        <message>
            <source>Title:</source>
            <translation>職務：</translation>
        </message>
        <message>
            <source>Name:</source>
            <translation>姓名：</translation>
        </message>
        <message>
            <source>Intranet server address:</source>
            <translation>內網伺服器位址：</translation>
        </message>
        <message>
            <source>Switchboard number</source>
            <translation>企業總機號</translation>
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
            <translation>遠端協助正在進行中，結束用戶端將終止遠端協助，確定結束嗎？</translation>
        </message>
        <message>
            <source>If you exit the program, the transmission of %1 will be terminated. Are you sure to exit?</source>
            <translation>退出程式將終止%1的傳輸，確定退出嗎？</translation>
        </message>
    </context>
    <context>
        <name>CAtUserController</name>
        <message>
            <source>All members</source>
            <translation>全體成員</translation>
        </message>
    </context>
    <context>
        <name>CAudioButton</name>
        <message>
            <source>Voice message expired</source>
            <translation>語音訊息已過期</translation>
        </message>
    </context>
    <context>
        <name>CBigAvatarLabel</name>
        <message>
            <source>Form</source>
            <translation>窗體</translation>
        </message>
    </context>
    <context>
        <name>CBroadAndSysMsgController</name>
        <message>
            <source>All messages are marked as read</source>
            <translation>所有訊息已標為已讀</translation>
        </message>
        <message>
            <source>Set all %1 unread broadcast messages as read?</source>
            <translation>將全部 %1 則未讀廣播訊息標為已讀？</translation>
        </message>
        <message>
            <source>Set all %1 unread system messages as read?</source>
            <translation>將全部 %1 則未讀系統訊息標為已讀？</translation>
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
            <translation>公告確認情況</translation>
        </message>
        <message>
            <source>UnCheck</source>
            <translation>未確認</translation>
        </message>
        <message>
            <source>Checked</source>
            <translation>已確認</translation>
        </message>
        <message>
            <source>All members have checked</source>
            <translation>全體成員已確認</translation>
        </message>
        <message>
            <source>No member check</source>
            <translation>尚無成員確認</translation>
        </message>
    </context>
    <context>
        <name>CCustomMenuOptController</name>
        <message>
            <source>Velmo tip</source>
            <translation>維墨提示</translation>
        </message>
        <message>
            <source>Upload failed</source>
            <translation>上傳失敗</translation>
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
            <translation>搜尋（聯絡人、會話）</translation>
        </message>
        <message>
            <source>Edit work signature</source>
            <translation>編輯工作簽名</translation>
        </message>
        <message>
            <source>Org</source>
            <translation>組織</translation>
        </message>
        <message>
            <source>Group</source>
            <translation>群組</translation>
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
            <translation>無法開啟信箱，管理員未設定信箱</translation>
        </message>
        <message>
            <source>Unable to open Email, The administrator did not configure the email sign in secret</source>
            <translation>無法開啟信箱，管理員未設定信箱登入密鑰</translation>
        </message>
        <message>
            <source>If you do not have access, please contact the Business Mailbox administrator</source>
            <translation>若沒有存取權限，請聯絡企業信箱管理員</translation>
        </message>
        <message>
            <source>Unable to open Email, please check if Email address is correct</source>
            <translation>無法開啟信箱，請檢查信箱地址是否正確</translation>
        </message>
        <message>
            <source>Failed to get email address!</source>
            <translation>取得信箱地址失敗！</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>Network disk download</source>
            <translation>網盤下載</translation>
        </message>
        <message>
            <source>All (*)</source>
            <translation>所有檔案 (*)</translation>
        </message>
        <message>
            <source>Can't create folder name of %1 </source>
            <translation>無法建立名為%1的資料夾</translation>
        </message>
        <message>
            <source>Velmo tip</source>
            <translation>維墨提示</translation>
        </message>
        <message>
            <source>Your ip is forbidden to download file</source>
            <translation>你的IP已被禁止下載檔案</translation>
        </message>
        <message>
            <source>Velmo Prompt</source>
            <translation>%1提示</translation>
        </message>
        <message>
            <source>File does not exist or has been removed</source>
            <translation>檔案不存在或已被刪除</translation>
        </message>
        <message>
            <source>%1 asks to run the program %2. Run it?</source>
            <translation>%1 請求執行程式 %2，要執行嗎？</translation>
        </message>
        <message>
            <source>The number of files exceeds %1 and cannot be uploaded.</source>
            <translation>檔案數量超過%1個，無法上傳。</translation>
        </message>
        <message>
            <source>%1 asks to upload these files:
%2</source>
            <translation>%1 請求上傳以下檔案：
%2</translation>
        </message>
        <message>
            <source>Network disk upload</source>
            <translation>網盤上傳</translation>
        </message>
        <message>
            <source>Select folder</source>
            <translation>選擇資料夾</translation>
        </message>
        <message>
            <source>send file</source>
            <translation>傳送檔案</translation>
        </message>
        <message>
            <source>The app could not be opened: the list of apps could not be read</source>
            <translation>無法開啟應用：讀取不到應用列表</translation>
        </message>
        <message>
            <source>The app could not be opened: the server gave no sign-in token</source>
            <translation>無法開啟應用：伺服器沒有給出登入憑證</translation>
        </message>
        <message>
            <source>"%1" has no address to open; your administrator can set one up</source>
            <translation>「%1」沒有可開啟的位址，可請管理員設定</translation>
        </message>
        <message>
            <source>The app could not be opened: the server gave no address for it</source>
            <translation>無法開啟應用：伺服器沒有給出它的位址</translation>
        </message>
        <message>
            <source>This app is not available to you</source>
            <translation>這個應用對你不可用</translation>
        </message>
        <message>
            <source>"%1" cannot be opened in this client</source>
            <translation>「%1」無法在此用戶端中開啟</translation>
        </message>
        <message>
            <source>Closing the window will terminate the file transmission,proceed?</source>
            <translation>關閉視窗將終止檔案傳輸，是否繼續？</translation>
        </message>
        <message>
            <source>The link has no address to open</source>
            <translation>這個連結沒有可開啟的位址</translation>
        </message>
        <message>
            <source>The app of this link is not available to you</source>
            <translation>這個連結的應用對你不可用</translation>
        </message>
        <message>
            <source>The page has no address to open</source>
            <translation>這個頁面沒有可開啟的位址</translation>
        </message>
        <message>
            <source>The page could not be opened: no web browser took it</source>
            <translation>無法開啟頁面：沒有可用的瀏覽器</translation>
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
            <translation>預設表情</translation>
        </message>
        <message>
            <source>Custom Stickers</source>
            <translation>自訂表情</translation>
        </message>
    </context>
    <context>
        <name>CFavoriteSessionsItemDelegate</name>
        <message>
            <source>RCA</source>
            <translation>互聯</translation>
        </message>
        <message>
            <source>ALL</source>
            <translation>全員</translation>
        </message>
        <message>
            <source>Dept</source>
            <translation>部門</translation>
        </message>
    </context>
    <context>
        <name>CFileModel</name>
        <message>
            <source>Files with a size of 0 bytes cannot be sent</source>
            <translation>不能傳送大小為0位元組的檔案</translation>
        </message>
        <message>
            <source>Failed to send. The maximum transmission limit is</source>
            <translation>傳送失敗，最大傳輸限制為</translation>
        </message>
        <message>
            <source>Missing or incorrect parameters</source>
            <translation>參數缺失或錯誤</translation>
        </message>
        <message>
            <source>Server computing group space capacity has an error</source>
            <translation>伺服器計算群空間容量出錯</translation>
        </message>
        <message>
            <source>Insufficient space capacity</source>
            <translation>空間容量不足</translation>
        </message>
        <message>
            <source>The server detected an error in the file</source>
            <translation>伺服器檢測到檔案有誤</translation>
        </message>
        <message>
            <source>Server failed to save file to disk</source>
            <translation>伺服器儲存檔案到磁碟失敗</translation>
        </message>
        <message>
            <source>No permission to upload files</source>
            <translation>沒有上傳檔案的權限</translation>
        </message>
        <message>
            <source>The server detected an error with the upload permission</source>
            <translation>伺服器檢測到上傳權限有誤</translation>
        </message>
        <message>
            <source>The saved file already exists on the server</source>
            <translation>儲存的檔案在伺服器上已存在</translation>
        </message>
        <message>
            <source>The network drive folder has been deleted by the owner and cannot be opened</source>
            <translation>網盤資料夾已被所有者刪除，無法開啟</translation>
        </message>
        <message>
            <source>The network disk file has been deleted by the owner and cannot be downloaded</source>
            <translation>網盤檔案已被所有者刪除，無法下載</translation>
        </message>
        <message>
            <source>You do not have file view permissions</source>
            <translation>你沒有查看檔案的權限</translation>
        </message>
        <message>
            <source>Successfully Save to Velmo Drive</source>
            <translation>已成功儲存到維墨網盤</translation>
        </message>
        <message>
            <source>Failed to Save to Velmo drive</source>
            <translation>儲存到維墨網盤失敗</translation>
        </message>
    </context>
    <context>
        <name>CFileWidget</name>
        <message>
            <source>Server files expired</source>
            <translation>伺服器檔案已過期</translation>
        </message>
        <message>
            <source>The local directory has been deleted</source>
            <translation>本機目錄已被刪除</translation>
        </message>
        <message>
            <source>Local files has deleted</source>
            <translation>本機檔案已被刪除</translation>
        </message>
        <message>
            <source>Upload failed</source>
            <translation>上傳失敗</translation>
        </message>
        <message>
            <source>Download failed</source>
            <translation>下載失敗</translation>
        </message>
        <message>
            <source>Download cancelled</source>
            <translation>下載已取消</translation>
        </message>
        <message>
            <source>Network error</source>
            <translation>網路錯誤</translation>
        </message>
        <message>
            <source>Waiting for receipt</source>
            <translation>等待接收</translation>
        </message>
        <message>
            <source>Upload cancelled</source>
            <translation>上傳已取消</translation>
        </message>
        <message>
            <source>The file size exceeds %1M</source>
            <translation>檔案大小超過%1M</translation>
        </message>
        <message>
            <source>Calculating folder size...</source>
            <translation>正在計算資料夾大小...</translation>
        </message>
        <message>
            <source>Compressing folder...</source>
            <translation>正在壓縮資料夾...</translation>
        </message>
        <message>
            <source>Cannot send 0 byte folder</source>
            <translation>不能傳送0位元組的資料夾</translation>
        </message>
        <message>
            <source>The group space is full</source>
            <translation>群組空間已滿</translation>
        </message>
    </context>
    <context>
        <name>CForwardSelectSessController</name>
        <message>
            <source>File Transfer</source>
            <translation>檔案傳輸助手</translation>
        </message>
        <message>
            <source>提示</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>内容中含有不支持转发至互联会话的消息类型。</source>
            <translation>內容中含有不支援轉傳至互聯會話的訊息類型。</translation>
        </message>
        <message>
            <source>Contact</source>
            <translation>聯絡人</translation>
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
            <translation>未下載</translation>
        </message>
        <message>
            <source>Downloaded</source>
            <translation>已下載</translation>
        </message>
        <message>
            <source>Save as</source>
            <translation>另存新檔</translation>
        </message>
        <message>
            <source>Open</source>
            <translation>開啟</translation>
        </message>
        <message>
            <source>Open folder</source>
            <translation>開啟資料夾</translation>
        </message>
    </context>
    <context>
        <name>CIMController</name>
        <message>
            <source>Save success</source>
            <translation>儲存成功</translation>
        </message>
        <message>
            <source>Vez agent is online, can not exit session</source>
            <translation>客服在線，無法退出會話</translation>
        </message>
        <message>
            <source>Velmo tip</source>
            <translation>維墨提示</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>Failed to send</source>
            <translation>傳送失敗</translation>
        </message>
        <message>
            <source>Failed to send: %1</source>
            <translation>傳送失敗：%1</translation>
        </message>
        <message>
            <source>Failed to send to another chat</source>
            <translation>傳送到其他會話失敗</translation>
        </message>
        <message>
            <source>Failed to send to another chat: %1</source>
            <translation>傳送到其他會話失敗：%1</translation>
        </message>
        <message>
            <source>Failed to send to "%1"</source>
            <translation>傳送到「%1」失敗</translation>
        </message>
        <message>
            <source>Failed to send to "%1": %2</source>
            <translation>傳送到「%1」失敗：%2</translation>
        </message>
        <message>
            <source>All</source>
            <translation>全體成員</translation>
        </message>
        <message>
            <source>The page could not be opened: the server gave no sign-in token</source>
            <translation>無法開啟頁面：伺服器沒有給出登入憑證</translation>
        </message>
        <message>
            <source>Meetings management</source>
            <translation>會議管理</translation>
        </message>
        <message>
            <source>Application management</source>
            <translation>應用管理</translation>
        </message>
        <message>
            <source>Group poll</source>
            <translation>群組投票</translation>
        </message>
        <message>
            <source>Files with a size of 0 bytes cannot be sent</source>
            <translation>不能傳送大小為0位元組的檔案</translation>
        </message>
        <message>
            <source>Server size not have upload limit settings</source>
            <translation>伺服器未設定上傳大小限制</translation>
        </message>
        <message>
            <source>Failed to send. The maximum transmission limit is</source>
            <translation>傳送失敗，最大傳輸限制為</translation>
        </message>
        <message>
            <source> %1M</source>
            <translation> %1M</translation>
        </message>
        <message>
            <source>Images over 20M in size will be sent as files</source>
            <translation>超過20M的圖片將以檔案形式傳送</translation>
        </message>
        <message>
            <source>The file is currently being opened. Please close it and try again.</source>
            <translation>該檔案正被開啟，請關閉後重試。</translation>
        </message>
        <message>
            <source>Your ip is forbidden to download file</source>
            <translation>你的IP已被禁止下載檔案</translation>
        </message>
        <message>
            <source>Image not exist</source>
            <translation>圖片不存在</translation>
        </message>
        <message>
            <source>Video not exist</source>
            <translation>影片不存在</translation>
        </message>
        <message>
            <source>"%1" can run a program on this computer. Open it anyway?</source>
            <translation>「%1」可以在此電腦上執行程式，仍要開啟嗎？</translation>
        </message>
        <message>
            <source>Save as</source>
            <translation>另存新檔</translation>
        </message>
        <message>
            <source>Saved failed</source>
            <translation>儲存失敗</translation>
        </message>
        <message>
            <source>The message you edited contains sensitive words and has been blocked</source>
            <translation>你編輯的訊息包含敏感詞，已被攔截</translation>
        </message>
        <message>
            <source>Undownloaded files</source>
            <translation>未下載的檔案</translation>
        </message>
        <message>
            <source>Voice</source>
            <translation>語音</translation>
        </message>
        <message>
            <source>Chat History</source>
            <translation>聊天記錄</translation>
        </message>
        <message>
            <source>Poll</source>
            <translation>投票</translation>
        </message>
        <message>
            <source>Voice/Video Call</source>
            <translation>語音/視訊通話</translation>
        </message>
        <message>
            <source>Application links</source>
            <translation>應用連結</translation>
        </message>
        <message>
            <source>Location</source>
            <translation>位置</translation>
        </message>
        <message>
            <source>Sensitive words</source>
            <translation>敏感詞</translation>
        </message>
        <message>
            <source>Of the selected messages, %1 cannot be forwarded</source>
            <translation>所選訊息中的%1不能轉傳</translation>
        </message>
        <message>
            <source>Forwarding failed, the selected session has been blocked and cannot be forwarded</source>
            <translation>轉傳失敗，你在所選會話中已被禁言，無法轉傳</translation>
        </message>
        <message>
            <source>Forwarded successfully</source>
            <translation>轉傳成功</translation>
        </message>
        <message>
            <source>The message sent contains sensitive words and has been blocked</source>
            <translation>傳送的訊息包含敏感詞，已被攔截</translation>
        </message>
        <message>
            <source> And </source>
            <translation>與</translation>
        </message>
        <message>
            <source>(No group owner)</source>
            <translation>（無群主）</translation>
        </message>
        <message>
            <source>You are the group owner, please transfer your ownership before quiting the group.</source>
            <translation>你是群主，退出群組前請先轉讓群主。</translation>
        </message>
        <message>
            <source>Upload failed</source>
            <translation>上傳失敗</translation>
        </message>
        <message>
            <source>The version is too low to manage the administrator, please contact the administrator to upgrade</source>
            <translation>版本過低，無法管理群管理員，請聯絡管理員升級</translation>
        </message>
        <message>
            <source>Currently, the service is parallel to VEZ, so this operation is not supported.</source>
            <translation>目前服務與VEZ並行，不支援此操作。</translation>
        </message>
        <message>
            <source>Failed to manage group adminstrator</source>
            <translation>群管理員設定失敗</translation>
        </message>
        <message>
            <source>Velmo Prompt</source>
            <translation>維墨提示</translation>
        </message>
        <message>
            <source>The version is too low to mute the group notifications, please contact the adminis to upgrade</source>
            <translation>版本過低，無法設定群組訊息免打擾，請聯絡管理員升級</translation>
        </message>
        <message>
            <source>Word count exceeds limit!</source>
            <translation>字數超出限制！</translation>
        </message>
        <message>
            <source>The link has no address to open</source>
            <translation>這個連結沒有可開啟的位址</translation>
        </message>
        <message>
            <source>No program on this computer could open it</source>
            <translation>這台電腦上沒有能開啟它的程式</translation>
        </message>
        <message>
            <source>The page could not be opened: no web browser took it</source>
            <translation>無法開啟頁面：沒有可用的瀏覽器</translation>
        </message>
        <message>
            <source>Open the folder "%1"?</source>
            <translation>開啟資料夾「%1」？</translation>
        </message>
        <message>
            <source>The card has no address to open</source>
            <translation>這張卡片沒有可開啟的位址</translation>
        </message>
        <message>
            <source>Low server version, please upgrade</source>
            <translation>伺服器版本過低，請升級</translation>
        </message>
        <message>
            <source>Initiate a chat</source>
            <translation>發起會話</translation>
        </message>
        <message>
            <source>Copy the account</source>
            <translation>複製帳號</translation>
        </message>
        <message>
            <source>@%1</source>
            <translation>@%1</translation>
        </message>
        <message>
            <source>Set Group Admin</source>
            <translation>設為群管理員</translation>
        </message>
        <message>
            <source>Cancel Group Admin status</source>
            <translation>取消群管理員</translation>
        </message>
        <message>
            <source>Remove this member</source>
            <translation>移除此成員</translation>
        </message>
        <message>
            <source>The member has been deleted</source>
            <translation>此成員已被刪除</translation>
        </message>
        <message>
            <source>You do not have permission to add members.</source>
            <translation>你沒有新增成員的權限。</translation>
        </message>
        <message>
            <source>Warning</source>
            <translation>警告</translation>
        </message>
        <message>
            <source>No permission to create groups, please contact the administrator.</source>
            <translation>沒有建立群組的權限，請聯絡管理員。</translation>
        </message>
        <message>
            <source>Can't revoke message of administrator</source>
            <translation>無法撤回管理員的訊息</translation>
        </message>
        <message>
            <source>Comfirm to recall %1's messages?</source>
            <translation>確定要撤回%1的訊息嗎？</translation>
        </message>
        <message>
            <source>The undownloaded file does not support %1, please download it and try again</source>
            <translation>未下載的檔案不支援%1，請下載後重試</translation>
        </message>
        <message>
            <source>There are still %1 tasks being processed, please wait</source>
            <translation>「%1」任務仍在處理中，請稍候</translation>
        </message>
        <message>
            <source>Among the selected messages, %1 does not support %2, and the remaining selected %3 messages are allowed for this action</source>
            <translation>所選訊息中，%1不支援%2，其餘選中的%3則訊息可執行此操作</translation>
        </message>
        <message>
            <source>todos</source>
            <translation>待辦</translation>
        </message>
        <message>
            <source>Are you sure to delete the selected message history?</source>
            <translation>確定要刪除所選的訊息記錄嗎？</translation>
        </message>
        <message>
            <source>Unable to locate the original message</source>
            <translation>無法定位到原訊息</translation>
        </message>
        <message>
            <source>Loading</source>
            <translation>正在載入</translation>
        </message>
        <message>
            <source>%1 poked you</source>
            <translation>%1向你傳送了一個視窗抖動</translation>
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
            <translation>對方電腦版不在線，無法傳送視窗抖動</translation>
        </message>
        <message>
            <source>You send a poke too often, please send it again later</source>
            <translation>視窗抖動傳送過於頻繁，請稍後再試</translation>
        </message>
        <message>
            <source>Remote desktop is not available: your enterprise has no remote-assistance server</source>
            <translation>無法使用遠端桌面：你的企業沒有遠端協助伺服器</translation>
        </message>
        <message>
            <source>Remote desktop needs administrator rights, which cannot be had here</source>
            <translation>遠端桌面需要管理員權限，此處無法取得</translation>
        </message>
        <message>
            <source>The remote-assistance program could not be started</source>
            <translation>無法啟動遠端協助程式</translation>
        </message>
        <message>
            <source>Failed to recall, message has been sent over %1 hours</source>
            <translation>撤回失敗，訊息已傳送超過%1小時</translation>
        </message>
        <message>
            <source>Failed to recall, message has been sent over %1 mins</source>
            <translation>撤回失敗，訊息已傳送超過%1分鐘</translation>
        </message>
        <message>
            <source>Failed to send, you are offline!</source>
            <translation>傳送失敗，你已離線！</translation>
        </message>
        <message>
            <source>Unable to send a blank message</source>
            <translation>不能傳送空白訊息</translation>
        </message>
        <message>
            <source>Velmo Tip</source>
            <translation>維墨提示</translation>
        </message>
        <message>
            <source>The message sent contains sensitive words, please edit again</source>
            <translation>傳送的訊息包含敏感詞，請重新編輯</translation>
        </message>
        <message>
            <source>The session no longer exists, should it be recreated?</source>
            <translation>該會話已不存在，是否重新建立？</translation>
        </message>
        <message>
            <source>This session cannot be recreated; start a new chat instead</source>
            <translation>這個會話無法重新建立，請發起新的聊天</translation>
        </message>
        <message>
            <source>You don't have permission to perform that action.</source>
            <translation>你沒有執行此操作的權限。</translation>
        </message>
        <message>
            <source>Receipt...</source>
            <translation>回條訊息...</translation>
        </message>
        <message>
            <source>Banned</source>
            <translation>禁言中</translation>
        </message>
        <message>
            <source>SMS records</source>
            <translation>簡訊記錄</translation>
        </message>
    </context>
    <context>
        <name>CIMWnd</name>
        <message>
            <source>Unread</source>
            <translation>未讀</translation>
        </message>
        <message>
            <source>Start group talkie</source>
            <translation>發起群組對講</translation>
        </message>
        <message>
            <source>Invite members</source>
            <translation>邀請成員</translation>
        </message>
        <message>
            <source>start remote desktop</source>
            <translation>發起遠端桌面</translation>
        </message>
        <message>
            <source>Group files</source>
            <translation>群組檔案</translation>
        </message>
        <message>
            <source>messages record</source>
            <translation>訊息記錄</translation>
        </message>
        <message>
            <source>Chat session settings</source>
            <translation>會話設定</translation>
        </message>
        <message>
            <source>Group Talkie</source>
            <translation>群組對講</translation>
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
            <translation>圖片</translation>
        </message>
        <message>
            <source>screenshot</source>
            <translation>截圖</translation>
        </message>
        <message>
            <source>file</source>
            <translation>檔案</translation>
        </message>
        <message>
            <source>message receipt</source>
            <translation>訊息回條</translation>
        </message>
        <message>
            <source>vote</source>
            <translation>投票</translation>
        </message>
        <message>
            <source>shake</source>
            <translation>視窗抖動</translation>
        </message>
        <message>
            <source>Chat History</source>
            <translation>聊天記錄</translation>
        </message>
        <message>
            <source>Send</source>
            <translation>傳送</translation>
        </message>
        <message>
            <source>    取消</source>
            <translation>    取消</translation>
        </message>
        <message>
            <source>Title:</source>
            <translation>職務：</translation>
        </message>
        <message>
            <source>Cel.:</source>
            <translation>手機：</translation>
        </message>
        <message>
            <source>Tel:</source>
            <translation>電話：</translation>
        </message>
        <message>
            <source>Email:</source>
            <translation>信箱：</translation>
        </message>
        <message>
            <source>Signature:</source>
            <translation>簽名：</translation>
        </message>
        <message>
            <source>Announcement</source>
            <translation>公告</translation>
        </message>
        <message>
            <source>Members</source>
            <translation>成員</translation>
        </message>
        <message>
            <source>Search members</source>
            <translation>搜尋成員</translation>
        </message>
        <message>
            <source>All</source>
            <translation>全部</translation>
        </message>
        <message>
            <source>File</source>
            <translation>檔案</translation>
        </message>
        <message>
            <source>Image</source>
            <translation>圖片</translation>
        </message>
        <message>
            <source>File transfer</source>
            <translation>檔案傳輸助手</translation>
        </message>
        <message>
            <source>Press Enter to send</source>
            <translation>按Enter鍵傳送</translation>
        </message>
        <message>
            <source>Press Ctrl+Enter to send</source>
            <translation>按Ctrl+Enter鍵傳送</translation>
        </message>
        <message>
            <source>Take a screenshot and hide current window</source>
            <translation>截圖時隱藏目前視窗</translation>
        </message>
        <message>
            <source>send folder</source>
            <translation>傳送資料夾</translation>
        </message>
        <message>
            <source>Banned</source>
            <translation>禁言中</translation>
        </message>
        <message>
            <source>"Enter"send,"Ctrl+Enter"line feed</source>
            <translation>「Enter」傳送，「Ctrl+Enter」換行</translation>
        </message>
        <message>
            <source> "Ctrl+Enter"send,"Enter"line feed</source>
            <translation> 「Ctrl+Enter」傳送，「Enter」換行</translation>
        </message>
        <message>
            <source>The administrator has turned on the Read receipt</source>
            <translation>管理員已開啟已讀回條</translation>
        </message>
        <message>
            <source>Enable Read receipt mode</source>
            <translation>開啟已讀回條模式</translation>
        </message>
        <message>
            <source>Exit Read receipt mode</source>
            <translation>結束已讀回條模式</translation>
        </message>
        <message>
            <source>Enter your message here...</source>
            <translation>在此輸入訊息...</translation>
        </message>
        <message>
            <source>screenshot(%1)</source>
            <translation>截圖(%1)</translation>
        </message>
        <message>
            <source>Open Images</source>
            <translation>開啟圖片</translation>
        </message>
        <message>
            <source>Images (*.bmp *.jpg *.jpeg *.gif *.png *.ico)</source>
            <translation>圖片 (*.bmp *.jpg *.jpeg *.gif *.png *.ico)</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>Can not send zero size of file</source>
            <translation>不能傳送大小為0的檔案</translation>
        </message>
        <message>
            <source>Server size not have upload limit settings</source>
            <translation>伺服器未設定上傳大小限制</translation>
        </message>
        <message>
            <source>File size too large, server limit are %1 MB</source>
            <translation>檔案過大，伺服器限制為%1 MB</translation>
        </message>
        <message>
            <source>Forward one by one</source>
            <translation>逐條轉傳</translation>
        </message>
        <message>
            <source>Combine and forward</source>
            <translation>合併轉傳</translation>
        </message>
        <message>
            <source>Delete</source>
            <translation>刪除</translation>
        </message>
        <message>
            <source>You are have a connecting desktop, can not open the other.</source>
            <translation>你已有一個正在連線的遠端桌面，無法再開啟其他遠端桌面。</translation>
        </message>
        <message>
            <source>You have no permission to open remote desktop, Please contact your administrator.</source>
            <translation>你沒有開啟遠端桌面的權限，請聯絡管理員。</translation>
        </message>
        <message>
            <source>Can not get rdp server info</source>
            <translation>無法取得遠端桌面伺服器資訊</translation>
        </message>
        <message>
            <source>This remote desktop request is not valid.</source>
            <translation>此遠端桌面請求無效。</translation>
        </message>
        <message>
            <source>Remote desktop modules missing</source>
            <translation>缺少遠端桌面模組</translation>
        </message>
        <message>
            <source>Click to edit the chat session name</source>
            <translation>點擊編輯會話名稱</translation>
        </message>
        <message>
            <source>Dimission</source>
            <translation>離職</translation>
        </message>
        <message>
            <source>Not Filled</source>
            <translation>未填寫</translation>
        </message>
        <message>
            <source>%1 members</source>
            <translation>%1 位成員</translation>
        </message>
        <message>
            <source>enterprise | total%1user,include%2RcaUsers</source>
            <translation>企業 | 共%1人，含%2位互聯使用者</translation>
        </message>
        <message>
            <source> Messages</source>
            <translation> 則訊息</translation>
        </message>
        <message>
            <source>%1 unread messages</source>
            <translation>%1 則未讀訊息</translation>
        </message>
        <message>
            <source>Unable to locate @Message</source>
            <translation>無法定位到@訊息</translation>
        </message>
    </context>
    <context>
        <name>CInfoDetailWnd</name>
        <message>
            <source>- Not Filled -</source>
            <translation>- 未填寫 -</translation>
        </message>
        <message>
            <source>Chat session</source>
            <translation>會話</translation>
        </message>
        <message>
            <source>Send message</source>
            <translation>傳訊息</translation>
        </message>
        <message>
            <source>File transfer</source>
            <translation>檔案傳輸助手</translation>
        </message>
        <message>
            <source>Dimission</source>
            <translation>離職</translation>
        </message>
        <message>
            <source>Added Common Uses</source>
            <translation>已加入常用</translation>
        </message>
        <message>
            <source>Add to Common</source>
            <translation>加入常用</translation>
        </message>
        <message>
            <source>Has been set as online reminder</source>
            <translation>已設為上線提醒</translation>
        </message>
        <message>
            <source>Set as online reminder</source>
            <translation>設為上線提醒</translation>
        </message>
        <message>
            <source>Signature:</source>
            <translation>簽名：</translation>
        </message>
        <message>
            <source>Copy</source>
            <translation>複製</translation>
        </message>
    </context>
    <context>
        <name>CInfoWndController</name>
        <message>
            <source>Cel.:</source>
            <translation>手機：</translation>
        </message>
        <message>
            <source>ShortCode:</source>
            <translation>短號：</translation>
        </message>
        <message>
            <source>Email:</source>
            <translation>信箱：</translation>
        </message>
        <message>
            <source>Tel.:</source>
            <translation>電話：</translation>
        </message>
        <message>
            <source>Dept.:</source>
            <translation>部門：</translation>
        </message>
        <message>
            <source>Title:</source>
            <translation>職務：</translation>
        </message>
        <message>
            <source>More</source>
            <translation>更多</translation>
        </message>
        <message>
            <source>Copy</source>
            <translation>複製</translation>
        </message>
    </context>
    <context>
        <name>CInputTextEdit</name>
        <message>
            <source>%1 Request remote help </source>
            <translation>%1 請求遠端協助 </translation>
        </message>
        <message>
            <source>"%1" can run programs on this computer. Open it anyway?</source>
            <translation>「%1」可以在此電腦上執行程式。仍要開啟嗎？</translation>
        </message>
        <message>
            <source>Velmo tip</source>
            <translation>維墨提示</translation>
        </message>
        <message>
            <source>Cut</source>
            <translation>剪下</translation>
        </message>
        <message>
            <source>Copy</source>
            <translation>複製</translation>
        </message>
        <message>
            <source>Paste</source>
            <translation>貼上</translation>
        </message>
        <message>
            <source>Save as</source>
            <translation>另存新檔</translation>
        </message>
        <message>
            <source>Velmo</source>
            <translation>%1</translation>
        </message>
        <message>
            <source>Saved failed</source>
            <translation>儲存失敗</translation>
        </message>
    </context>
    <context>
        <name>CLoadingTip</name>
        <message>
            <source>Unread</source>
            <translation>未讀</translation>
        </message>
    </context>
    <context>
        <name>CLocalization</name>
        <message>
            <source>Simplified Chinese</source>
            <translation>簡體中文</translation>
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
            <translation>該帳號已登入。</translation>
        </message>
    </context>
    <context>
        <name>CLoginServerSetting</name>
        <message>
            <source>Cloud</source>
            <translation>雲服務</translation>
        </message>
        <message>
            <source>Private server</source>
            <translation>私有伺服器</translation>
        </message>
        <message>
            <source>Enterprise number</source>
            <translation>企業總機號</translation>
        </message>
        <message>
            <source>External host</source>
            <translation>外網伺服器位址</translation>
        </message>
        <message>
            <source>Add external host</source>
            <translation>新增外網伺服器位址</translation>
        </message>
        <message>
            <source>Internal host</source>
            <translation>內網伺服器位址</translation>
        </message>
        <message>
            <source>Port</source>
            <translation>連接埠</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>確定</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>關閉</translation>
        </message>
        <message>
            <source>Remove external host</source>
            <translation>移除外網伺服器位址</translation>
        </message>
    </context>
    <context>
        <name>CMainSearchWnd</name>
        <message>
            <source>Unread</source>
            <translation>未讀</translation>
        </message>
        <message>
            <source>Support search</source>
            <translation>支援搜尋</translation>
        </message>
        <message>
            <source>Contacts</source>
            <translation>聯絡人</translation>
        </message>
        <message>
            <source>Group chat session</source>
            <translation>群聊</translation>
        </message>
        <message>
            <source>Enterprise application</source>
            <translation>企業應用</translation>
        </message>
        <message>
            <source>No local search results...</source>
            <translation>無本機搜尋結果...</translation>
        </message>
    </context>
    <context>
        <name>CMainWnd</name>
        <message>
            <source>Online</source>
            <translation>在線</translation>
        </message>
        <message>
            <source>Leave</source>
            <translation>離開</translation>
        </message>
        <message>
            <source>Offline</source>
            <translation>離線</translation>
        </message>
        <message>
            <source>Velmo</source>
            <translation>%1</translation>
        </message>
        <message>
            <source>Messages</source>
            <translation>訊息</translation>
        </message>
        <message>
            <source>Document</source>
            <translation>文檔</translation>
        </message>
        <message>
            <source>Contacts</source>
            <translation>通訊錄</translation>
        </message>
        <message>
            <source>Workbench</source>
            <translation>工作臺</translation>
        </message>
        <message>
            <source>Todo</source>
            <translation>待辦</translation>
        </message>
        <message>
            <source>Menu</source>
            <translation>選單</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>&lt;p&gt;Your enterprise does not have an online document service deployed,&lt;/p&gt;&lt;p&gt;Contact your administrator to deploy the installation.&lt;/p&gt;</source>
            <translation>&lt;p&gt;您的企業尚未部署線上文檔服務，&lt;/p&gt;&lt;p&gt;請聯絡管理員部署安裝。&lt;/p&gt;</translation>
        </message>
        <message>
            <source>Send message</source>
            <translation>傳訊息</translation>
        </message>
        <message>
            <source>Add to Common</source>
            <translation>加入常用</translation>
        </message>
        <message>
            <source>Members:</source>
            <translation>成員：</translation>
        </message>
        <message>
            <source>Announcement:</source>
            <translation>公告：</translation>
        </message>
        <message>
            <source>Send messages</source>
            <translation>傳訊息</translation>
        </message>
        <message>
            <source>Mark as read</source>
            <translation>標為已讀</translation>
        </message>
        <message>
            <source>SMS Records</source>
            <translation>簡訊記錄</translation>
        </message>
        <message>
            <source>Settings</source>
            <translation>設定</translation>
        </message>
        <message>
            <source>About Velmo</source>
            <translation>關於</translation>
        </message>
        <message>
            <source>feedback</source>
            <translation>意見回饋</translation>
        </message>
        <message>
            <source>No feedback page is set up for this client</source>
            <translation>此用戶端未設定意見回饋頁面</translation>
        </message>
        <message>
            <source>The feedback page could not be opened: no web browser took it</source>
            <translation>無法開啟意見回饋頁面：沒有可用的瀏覽器</translation>
        </message>
        <message>
            <source>Switch Account</source>
            <translation>切換帳號</translation>
        </message>
        <message>
            <source>Sign out</source>
            <translation>退出</translation>
        </message>
        <message>
            <source>%1 unread messages</source>
            <translation>%1 則未讀訊息</translation>
        </message>
        <message>
            <source>Added Common Uses</source>
            <translation>已加入常用</translation>
        </message>
        <message>
            <source>Has been set as online reminder</source>
            <translation>已設為上線提醒</translation>
        </message>
        <message>
            <source>Set as online reminder</source>
            <translation>設為上線提醒</translation>
        </message>
        <message>
            <source>File transfer</source>
            <translation>檔案傳輸助手</translation>
        </message>
        <message>
            <source>Signature:</source>
            <translation>簽名：</translation>
        </message>
        <message>
            <source>- Not Filled -</source>
            <translation>- 未填寫 -</translation>
        </message>
        <message>
            <source>%1 members</source>
            <translation>%1 位成員</translation>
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
            <translation>目前帳號已在其他裝置登入，如非本人操作，密碼可能已洩露，請立即修改密碼（錯誤碼：%1）</translation>
        </message>
        <message>
            <source>The login password has been changed, please log in again.</source>
            <translation>登入密碼已修改，請重新登入。</translation>
        </message>
        <message>
            <source>Kicked out. (error code: %1)</source>
            <translation>已被強制下線。（錯誤碼：%1）</translation>
        </message>
        <message>
            <source>You've been kicked off the line.</source>
            <translation>您已被強制下線。</translation>
        </message>
        <message>
            <source>Sex:</source>
            <translation>性別：</translation>
        </message>
        <message>
            <source>No permission to create groups, please contact the administrator.</source>
            <translation>沒有建立群組的權限，請聯絡管理員。</translation>
        </message>
        <message>
            <source>advanced search</source>
            <translation>進階搜尋</translation>
        </message>
        <message>
            <source>Change password</source>
            <translation>修改密碼</translation>
        </message>
        <message>
            <source>Refreshing organizational structure</source>
            <translation>正在重新整理組織架構</translation>
        </message>
        <message>
            <source>Refresh organizational structure</source>
            <translation>重新整理組織架構</translation>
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
            <translation>未讀</translation>
        </message>
        <message>
            <source>Cancel the flashing</source>
            <translation>取消閃爍</translation>
        </message>
        <message>
            <source>New message(%1)</source>
            <translation>新訊息(%1)</translation>
        </message>
    </context>
    <context>
        <name>CMsgCenter</name>
        <message>
            <source>Re-edit</source>
            <translation>重新編輯</translation>
        </message>
    </context>
    <context>
        <name>CMsgFile</name>
        <message>
            <source>Compressing...</source>
            <translation>正在壓縮...</translation>
        </message>
        <message>
            <source>Preparing...</source>
            <translation>正在準備...</translation>
        </message>
    </context>
    <context>
        <name>CMsgHistoryTip</name>
        <message>
            <source>Above is history messages</source>
            <translation>以上為歷史訊息</translation>
        </message>
    </context>
    <context>
        <name>CMsgMedia</name>
        <message>
            <source>Delete selected message</source>
            <translation>刪除所選訊息</translation>
        </message>
        <message>
            <source>Resend selected message</source>
            <translation>重新傳送所選訊息</translation>
        </message>
        <message>
            <source>Multi-select</source>
            <translation>多選</translation>
        </message>
    </context>
    <context>
        <name>CMsgMenu</name>
        <message>
            <source>Not sent: %1</source>
            <translation>未傳送：%1</translation>
        </message>
        <message>
            <source>Delete selected message</source>
            <translation>刪除所選訊息</translation>
        </message>
        <message>
            <source>Resend selected message</source>
            <translation>重新傳送所選訊息</translation>
        </message>
        <message>
            <source>Multi-select</source>
            <translation>多選</translation>
        </message>
        <message>
            <source>Recall</source>
            <translation>撤回</translation>
        </message>
        <message>
            <source>Reply</source>
            <translation>回覆</translation>
        </message>
        <message>
            <source>Copy</source>
            <translation>複製</translation>
        </message>
        <message>
            <source>Save as</source>
            <translation>另存新檔</translation>
        </message>
        <message>
            <source>Forward</source>
            <translation>轉傳</translation>
        </message>
        <message>
            <source>Add-todo</source>
            <translation>加入待辦</translation>
        </message>
        <message>
            <source>Delete</source>
            <translation>刪除</translation>
        </message>
        <message>
            <source>Save to Velmo drive</source>
            <translation>儲存到維墨網盤</translation>
        </message>
        <message>
            <source>Open</source>
            <translation>開啟</translation>
        </message>
        <message>
            <source>Open folder</source>
            <translation>開啟資料夾</translation>
        </message>
        <message>
            <source>Display all</source>
            <translation>顯示全部</translation>
        </message>
        <message>
            <source>Text</source>
            <translation>文字</translation>
        </message>
        <message>
            <source>Image</source>
            <translation>圖片</translation>
        </message>
        <message>
            <source>File</source>
            <translation>檔案</translation>
        </message>
        <message>
            <source>Undownloaded files</source>
            <translation>未下載的檔案</translation>
        </message>
        <message>
            <source>Voice</source>
            <translation>語音</translation>
        </message>
        <message>
            <source>Chat History</source>
            <translation>聊天記錄</translation>
        </message>
        <message>
            <source>Video</source>
            <translation>影片</translation>
        </message>
        <message>
            <source>Voice/Video Call</source>
            <translation>語音/視訊通話</translation>
        </message>
        <message>
            <source>Application links</source>
            <translation>應用連結</translation>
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
            <translation>網盤</translation>
        </message>
    </context>
    <context>
        <name>CMsgOnlineDoc</name>
        <message>
            <source>%1 create</source>
            <translation>%1 建立</translation>
        </message>
    </context>
    <context>
        <name>CMsgOnlineDocNews</name>
        <message>
            <source>view details</source>
            <translation>查看詳情</translation>
        </message>
    </context>
    <context>
        <name>CMsgRdp</name>
        <message>
            <source>You invite %1 for remote help </source>
            <translation>你邀請%1進行遠端協助 </translation>
        </message>
        <message>
            <source>%1 Request remote help</source>
            <translation>%1 請求遠端協助</translation>
        </message>
        <message>
            <source>This message has invalid</source>
            <translation>此訊息已失效</translation>
        </message>
        <message>
            <source>Click to open remote Desktop</source>
            <translation>點擊開啟遠端桌面</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>You can't to connect to yourself desktop</source>
            <translation>無法連線自己的桌面</translation>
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
            <translation>回覆</translation>
        </message>
        <message>
            <source>Broadcast</source>
            <translation>廣播</translation>
        </message>
        <message>
            <source>System message</source>
            <translation>系統訊息</translation>
        </message>
        <message>
            <source>Copy</source>
            <translation>複製</translation>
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
            <translation>截止時間：</translation>
        </message>
    </context>
    <context>
        <name>CNotifyDetialCard</name>
        <message>
            <source>Unread</source>
            <translation>未讀</translation>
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
            <translation>新訊息</translation>
        </message>
        <message>
            <source>Show detail</source>
            <translation>查看詳情</translation>
        </message>
        <message>
            <source>Mark as read</source>
            <translation>標為已讀</translation>
        </message>
        <message>
            <source>broadcast msg</source>
            <translation>廣播訊息</translation>
        </message>
        <message>
            <source>system msg</source>
            <translation>系統訊息</translation>
        </message>
        <message>
            <source>unknown msg</source>
            <translation>未知訊息</translation>
        </message>
    </context>
    <context>
        <name>COrgController</name>
        <message>
            <source>Unsorted</source>
            <translation>未分組</translation>
        </message>
        <message>
            <source>Start a chat with direct members</source>
            <translation>與直屬成員發起會話</translation>
        </message>
        <message>
            <source>Start a chat with all members</source>
            <translation>與全部成員發起會話</translation>
        </message>
        <message>
            <source>Send SMS</source>
            <translation>傳送簡訊</translation>
        </message>
        <message>
            <source>Remove from common department</source>
            <translation>移出常用部門</translation>
        </message>
        <message>
            <source>Add to common department</source>
            <translation>加入常用部門</translation>
        </message>
        <message>
            <source>Send messages</source>
            <translation>傳訊息</translation>
        </message>
        <message>
            <source>Remove from frequent contacts</source>
            <translation>移出常用聯絡人</translation>
        </message>
        <message>
            <source>Add to frequent contacts</source>
            <translation>加入常用聯絡人</translation>
        </message>
        <message>
            <source>Remove online reminder</source>
            <translation>取消上線提醒</translation>
        </message>
        <message>
            <source>Set as online reminder</source>
            <translation>設為上線提醒</translation>
        </message>
        <message>
            <source>Remove from Common Group</source>
            <translation>移出常用群組</translation>
        </message>
    </context>
    <context>
        <name>COrgDataMgr</name>
        <message>
            <source>Current org is up to date</source>
            <translation>目前組織架構已是最新</translation>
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
            <translation>未分組</translation>
        </message>
        <message>
            <source>Cel.:</source>
            <translation>手機：</translation>
        </message>
        <message>
            <source>Tel.:</source>
            <translation>電話：</translation>
        </message>
        <message>
            <source>ShortCode:</source>
            <translation>短號：</translation>
        </message>
        <message>
            <source>Email:</source>
            <translation>信箱：</translation>
        </message>
        <message>
            <source>Name:</source>
            <translation>姓名：</translation>
        </message>
        <message>
            <source>Sex:</source>
            <translation>性別：</translation>
        </message>
        <message>
            <source>Dept.:</source>
            <translation>部門：</translation>
        </message>
        <message>
            <source>Title:</source>
            <translation>職務：</translation>
        </message>
    </context>
    <context>
        <name>COrgSelectUserController</name>
        <message>
            <source>Unsorted</source>
            <translation>未分組</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>The members of this department could not be loaded. Please try again.</source>
            <translation>無法載入此部門的成員，請重試。</translation>
        </message>
    </context>
    <context>
        <name>COrgSelectWnd</name>
        <message>
            <source>Please select a member</source>
            <translation>請選擇成員</translation>
        </message>
        <message>
            <source>Search</source>
            <translation>搜尋</translation>
        </message>
        <message>
            <source>Create new chat session</source>
            <translation>發起會話</translation>
        </message>
        <message>
            <source>Selected members</source>
            <translation>已選成員</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>確定</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>取消</translation>
        </message>
        <message>
            <source>Contacts</source>
            <translation>通訊錄</translation>
        </message>
        <message>
            <source>Interconnected Company</source>
            <translation>互聯企業</translation>
        </message>
        <message>
            <source>SMS Contacts</source>
            <translation>簡訊聯絡人</translation>
        </message>
        <message>
            <source>Chat selected</source>
            <translation>已選會話</translation>
        </message>
        <message>
            <source>Members Selected</source>
            <translation>已選成員</translation>
        </message>
        <message>
            <source>Forward to</source>
            <translation>轉傳給</translation>
        </message>
    </context>
    <context>
        <name>COrgService</name>
        <message>
            <source>Dept or user is not upgraded</source>
            <translation>部門或使用者未升級</translation>
        </message>
        <message>
            <source>Org does not exist</source>
            <translation>組織不存在</translation>
        </message>
    </context>
    <context>
        <name>CQrSideTip</name>
        <message>
            <source>QrTip</source>
            <translation>掃碼提示</translation>
        </message>
    </context>
    <context>
        <name>CReceiptDetailWnd</name>
        <message>
            <source>Read receipts info</source>
            <translation>已讀回條詳情</translation>
        </message>
        <message>
            <source>Unread</source>
            <translation>未讀</translation>
        </message>
        <message>
            <source>Read</source>
            <translation>已讀</translation>
        </message>
        <message>
            <source>All members have read</source>
            <translation>全部已讀</translation>
        </message>
        <message>
            <source>No member read</source>
            <translation>尚無成員已讀</translation>
        </message>
    </context>
    <context>
        <name>CRecentSessController</name>
        <message>
            <source>Send message</source>
            <translation>傳訊息</translation>
        </message>
        <message>
            <source>Send SMS</source>
            <translation>傳送簡訊</translation>
        </message>
        <message>
            <source>Remove from Top</source>
            <translation>取消置頂</translation>
        </message>
        <message>
            <source>Sticky on Top</source>
            <translation>置頂</translation>
        </message>
        <message>
            <source>Remove from Common Group</source>
            <translation>移出常用群組</translation>
        </message>
        <message>
            <source>Add to Common Group</source>
            <translation>加入常用群組</translation>
        </message>
        <message>
            <source>Remove from frequent contacts</source>
            <translation>移出常用聯絡人</translation>
        </message>
        <message>
            <source>Add to frequent contacts</source>
            <translation>加入常用聯絡人</translation>
        </message>
        <message>
            <source>Cancel &amp;quot;Mute Notificaitons&amp;quot;</source>
            <translation>取消「訊息免打擾」</translation>
        </message>
        <message>
            <source>Enable &amp;quot;Mute Notificaitons&amp;quot;</source>
            <translation>開啟「訊息免打擾」</translation>
        </message>
        <message>
            <source>Remove from list</source>
            <translation>從列表中移除</translation>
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
            <translation>公告待確認</translation>
        </message>
        <message>
            <source>'Mute Notificaitons' enabled</source>
            <translation>已開啟「訊息免打擾」</translation>
        </message>
        <message>
            <source>RCA</source>
            <translation>互聯</translation>
        </message>
        <message>
            <source>ALL</source>
            <translation>全員</translation>
        </message>
        <message>
            <source>Dept</source>
            <translation>部門</translation>
        </message>
    </context>
    <context>
        <name>CRemindBanner</name>
        <message>
            <source>Form</source>
            <translation>窗體</translation>
        </message>
        <message>
            <source>Pending confirmation</source>
            <translation>待確認</translation>
        </message>
    </context>
    <context>
        <name>CRichEdit</name>
        <message>
            <source>[New emoji not supported, please update the current version]</source>
            <translation>[暫不支援的新表情，請升級目前版本]</translation>
        </message>
        <message>
            <source>Group announcements</source>
            <translation>群組公告</translation>
        </message>
    </context>
    <context>
        <name>CSMSWnd</name>
        <message>
            <source>Recipients:</source>
            <translation>收件人：</translation>
        </message>
        <message>
            <source>Add</source>
            <translation>新增</translation>
        </message>
        <message>
            <source>count 0  words</source>
            <translation>共 0 字</translation>
        </message>
        <message>
            <source>Seng SMS</source>
            <translation>傳送簡訊</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>關閉</translation>
        </message>
        <message>
            <source>each number is separate  by ';'</source>
            <translation>多個號碼請用「;」分隔</translation>
        </message>
        <message>
            <source>Please input mobile number or add accounts from organization of company, separate by ';'</source>
            <translation>請輸入手機號碼或從企業通訊錄中新增，多個號碼用「;」分隔</translation>
        </message>
        <message>
            <source>Please input SMS contents</source>
            <translation>請輸入簡訊內容</translation>
        </message>
        <message>
            <source>Send SMS</source>
            <translation>傳送簡訊</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>You selected %1 phone number is invaild</source>
            <translation>你選擇的%1手機號碼無效</translation>
        </message>
        <message>
            <source>count %1 words</source>
            <translation>共 %1 字</translation>
        </message>
        <message>
            <source>%1 phone number is invaild</source>
            <translation>%1手機號碼無效</translation>
        </message>
        <message>
            <source>Please input mobile number</source>
            <translation>請輸入手機號碼</translation>
        </message>
        <message>
            <source>send SMS results</source>
            <translation>簡訊傳送結果</translation>
        </message>
        <message>
            <source>Do you really want to close send SMS windows?</source>
            <translation>確定要關閉傳送簡訊視窗嗎？</translation>
        </message>
    </context>
    <context>
        <name>CSearchController</name>
        <message>
            <source>Display all</source>
            <translation>顯示全部</translation>
        </message>
        <message>
            <source>Contacts</source>
            <translation>聯絡人</translation>
        </message>
        <message>
            <source>Group Chat session</source>
            <translation>群聊</translation>
        </message>
        <message>
            <source>Enterprise application</source>
            <translation>企業應用</translation>
        </message>
    </context>
    <context>
        <name>CSearchModel</name>
        <message>
            <source>Broadcast</source>
            <translation>廣播</translation>
        </message>
        <message>
            <source>System message</source>
            <translation>系統訊息</translation>
        </message>
    </context>
    <context>
        <name>CServiceBase</name>
        <message>
            <source>Voice/video chat session already exists</source>
            <translation>語音/視訊會話已存在</translation>
        </message>
        <message>
            <source>Server SMS gateway not start</source>
            <translation>伺服器簡訊網關未啟動</translation>
        </message>
        <message>
            <source>Network error</source>
            <translation>網路錯誤</translation>
        </message>
        <message>
            <source>Enterprise application list has not changed</source>
            <translation>企業應用列表沒有變化</translation>
        </message>
        <message>
            <source>Key not found</source>
            <translation>未找到密鑰</translation>
        </message>
    </context>
    <context>
        <name>CSessionDataMgr</name>
        <message>
            <source>failed while GetStickSession from InfoService, key:</source>
            <translation>取得置頂會話失敗，key：</translation>
        </message>
    </context>
    <context>
        <name>CSessionModel</name>
        <message>
            <source>Failed to create, permission was not obtained</source>
            <translation>建立失敗，未獲得權限</translation>
        </message>
        <message>
            <source>No permission to create groups, please contact the administrator.</source>
            <translation>沒有建立群組的權限，請聯絡管理員。</translation>
        </message>
        <message>
            <source>Failed to create, more than %1 of group participants is not supported</source>
            <translation>建立失敗，不支援超過%1人的群組</translation>
        </message>
        <message>
            <source>Failed to update chat session members. More than %1 of group participants is not supported</source>
            <translation>更新會話成員失敗，不支援超過%1人的群組</translation>
        </message>
        <message>
            <source>Failed to create a new chat session</source>
            <translation>建立會話失敗</translation>
        </message>
        <message>
            <source>Failed to create, group participant cannot be empty</source>
            <translation>建立失敗，群成員不能為空</translation>
        </message>
        <message>
            <source>Failed to initialize chat session, department can not be empty</source>
            <translation>初始化會話失敗，部門不能為空</translation>
        </message>
        <message>
            <source>Undefined</source>
            <translation>未定義</translation>
        </message>
        <message>
            <source>No messages in this session</source>
            <translation>該會話沒有訊息</translation>
        </message>
        <message>
            <source>System message</source>
            <translation>系統訊息</translation>
        </message>
        <message>
            <source>Broadcast</source>
            <translation>廣播</translation>
        </message>
        <message>
            <source>Failed to leave</source>
            <translation>退出失敗</translation>
        </message>
        <message>
            <source>Failed to update member of chat session, errcode: %1</source>
            <translation>更新會話成員失敗，錯誤碼：%1</translation>
        </message>
        <message>
            <source>Groups</source>
            <translation>群組</translation>
        </message>
        <message>
            <source>'s chats record</source>
            <translation>的聊天記錄</translation>
        </message>
        <message>
            <source>Failed to get access token!</source>
            <translation>取得訪問令牌失敗！</translation>
        </message>
        <message>
            <source>Failed to open chat session</source>
            <translation>開啟會話失敗</translation>
        </message>
        <message>
            <source>Failed to modify</source>
            <translation>修改失敗</translation>
        </message>
        <message>
            <source>Failed to mark the specified message as &amp;quot;read&amp;quot;</source>
            <translation>將指定訊息標為“已讀”失敗</translation>
        </message>
        <message>
            <source>Failed to mark as read </source>
            <translation>標為已讀失敗</translation>
        </message>
        <message>
            <source>Failed to delete message</source>
            <translation>刪除訊息失敗</translation>
        </message>
        <message>
            <source>SMS message</source>
            <translation>簡訊</translation>
        </message>
        <message>
            <source>Unknown message</source>
            <translation>未知訊息</translation>
        </message>
        <message>
            <source>File transfer</source>
            <translation>檔案傳輸助手</translation>
        </message>
        <message>
            <source>Business mailbox</source>
            <translation>企業信箱</translation>
        </message>
        <message>
            <source>%1 Drive</source>
            <translation>%1網盤</translation>
        </message>
        <message>
            <source>OnlineDoc</source>
            <translation>在線文檔</translation>
        </message>
        <message>
            <source>%1 don't have  phone number, you can't send SMS to he</source>
            <translation>%1沒有手機號，無法給他傳送簡訊</translation>
        </message>
        <message>
            <source>Failed to recall, message has been sent over %1 hours</source>
            <translation>撤回失敗，訊息已傳送超過%1小時</translation>
        </message>
        <message>
            <source>Failed to recall, message has been sent over %1 mins</source>
            <translation>撤回失敗，訊息已傳送超過%1分鐘</translation>
        </message>
        <message>
            <source>Vez agent is onilne,can not revoke msg</source>
            <translation>客服在線，無法撤回訊息</translation>
        </message>
    </context>
    <context>
        <name>CSessionService</name>
        <message>
            <source>Number of members exceeds limit</source>
            <translation>成員數量超過上限</translation>
        </message>
        <message>
            <source>Member is empty</source>
            <translation>成員為空</translation>
        </message>
        <message>
            <source>Operator is not a group administrator</source>
            <translation>操作者不是群管理員</translation>
        </message>
        <message>
            <source>Can't remove owner</source>
            <translation>不能移除群主</translation>
        </message>
        <message>
            <source>Intranet error</source>
            <translation>內網錯誤</translation>
        </message>
        <message>
            <source>Chat session does not exist</source>
            <translation>會話不存在</translation>
        </message>
        <message>
            <source>Failed to obtain member relationship</source>
            <translation>取得成員關係失敗</translation>
        </message>
        <message>
            <source>Not friend</source>
            <translation>不是好友</translation>
        </message>
        <message>
            <source>Chat session already exist</source>
            <translation>會話已存在</translation>
        </message>
        <message>
            <source>Failed to obtain basic user information</source>
            <translation>取得使用者基本資訊失敗</translation>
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
            <translation>加入常用聯絡人</translation>
        </message>
        <message>
            <source>Chat session settings</source>
            <translation>會話設定</translation>
        </message>
        <message>
            <source>Add to common group</source>
            <translation>加入常用群組</translation>
        </message>
        <message>
            <source>Group settings</source>
            <translation>群組設定</translation>
        </message>
        <message>
            <source>Allow members to quit</source>
            <translation>允許成員退出群組</translation>
        </message>
        <message>
            <source>Allow members to invite fellows</source>
            <translation>允許成員邀請他人</translation>
        </message>
        <message>
            <source>Allow members to modify group name</source>
            <translation>允許成員修改群組名稱</translation>
        </message>
        <message>
            <source>Dismiss this group</source>
            <translation>解散此群組</translation>
        </message>
        <message>
            <source>Leave this group</source>
            <translation>退出此群組</translation>
        </message>
        <message>
            <source>Become the Group Owner</source>
            <translation>成為群主</translation>
        </message>
        <message>
            <source>Are you sure to dismiss this group?</source>
            <translation>確定要解散此群組嗎？</translation>
        </message>
        <message>
            <source>Please transfer your ownership before quiting the group.</source>
            <translation>退出群組前請先轉讓群主。</translation>
        </message>
        <message>
            <source>Are you sure to leave this group?</source>
            <translation>確定要退出此群組嗎？</translation>
        </message>
    </context>
    <context>
        <name>CSettingAvatarLabel</name>
        <message>
            <source>Change</source>
            <translation>更換</translation>
        </message>
    </context>
    <context>
        <name>CSettingController</name>
        <message>
            <source>No permission to modify password, please contact your administrator.</source>
            <translation>沒有修改密碼的權限，請聯絡管理員。</translation>
        </message>
        <message>
            <source>Show/Hide Velmo</source>
            <translation>顯示/隱藏維墨</translation>
        </message>
        <message>
            <source>Screenshot</source>
            <translation>截圖</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>Failed to set %1 shortcut key, please reset!</source>
            <translation>設定%1快速鍵失敗，請重新設定！</translation>
        </message>
        <message>
            <source>The language setting will take effect at the next startup. Restart now?</source>
            <translation>語言設定將在下次啟動時生效。是否立即重新啟動？</translation>
        </message>
    </context>
    <context>
        <name>CSettingModel</name>
        <message>
            <source>The user does not exist or has been deleted</source>
            <translation>使用者不存在或已被刪除</translation>
        </message>
        <message>
            <source>Password Error</source>
            <translation>密碼錯誤</translation>
        </message>
        <message>
            <source>Can't be modified</source>
            <translation>不能修改</translation>
        </message>
        <message>
            <source>Failed to change password</source>
            <translation>修改密碼失敗</translation>
        </message>
        <message>
            <source>Failed to modify personal information</source>
            <translation>修改個人資訊失敗</translation>
        </message>
    </context>
    <context>
        <name>CSettingWnd</name>
        <message>
            <source>Personal Info</source>
            <translation>個人資訊</translation>
        </message>
        <message>
            <source>General</source>
            <translation>一般</translation>
        </message>
        <message>
            <source>Password</source>
            <translation>密碼</translation>
        </message>
        <message>
            <source>Hotkey</source>
            <translation>快速鍵</translation>
        </message>
        <message>
            <source>Server</source>
            <translation>伺服器</translation>
        </message>
        <message>
            <source>Name:</source>
            <translation>姓名：</translation>
        </message>
        <message>
            <source>Gender:</source>
            <translation>性別：</translation>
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
            <translation>帳號：</translation>
        </message>
        <message>
            <source>Title:</source>
            <translation>職務：</translation>
        </message>
        <message>
            <source>Sign In:</source>
            <translation>登入：</translation>
        </message>
        <message>
            <source>File Storage:</source>
            <translation>檔案儲存：</translation>
        </message>
        <message>
            <source>Default file save path: </source>
            <translation>預設檔案儲存路徑：</translation>
        </message>
        <message>
            <source>Change</source>
            <translation>更換</translation>
        </message>
        <message>
            <source>Restore default settings</source>
            <translation>恢復預設設定</translation>
        </message>
        <message>
            <source>Download if less than</source>
            <translation>自動下載小於</translation>
        </message>
        <message>
            <source>MB (0-1024)</source>
            <translation>MB 的檔案（0-1024）</translation>
        </message>
        <message>
            <source>General:</source>
            <translation>一般：</translation>
        </message>
        <message>
            <source>No operation for</source>
            <translation>無操作超過</translation>
        </message>
        <message>
            <source>minutes, switch my status to "Away".</source>
            <translation>分鐘，將我的狀態切換為「離開」。</translation>
        </message>
        <message>
            <source>To the new message automatically pop up the chat window</source>
            <translation>收到新訊息時自動彈出聊天視窗</translation>
        </message>
        <message>
            <source>Play the tone of the message</source>
            <translation>播放訊息提示音</translation>
        </message>
        <message>
            <source>Popup prompt in the lower right corner of the new message</source>
            <translation>新訊息在右下角彈出提示</translation>
        </message>
        <message>
            <source>Chat Session:</source>
            <translation>會話：</translation>
        </message>
        <message>
            <source>Allow receiving poke messages</source>
            <translation>允許接收視窗抖動</translation>
        </message>
        <message>
            <source>Doc SendType:</source>
            <translation>文檔傳送方式：</translation>
        </message>
        <message>
            <source>Local Doc</source>
            <translation>本機文檔</translation>
        </message>
        <message>
            <source>OnlineDoc</source>
            <translation>在線文檔</translation>
        </message>
        <message>
            <source>Language:</source>
            <translation>語言：</translation>
        </message>
        <message>
            <source>Automatically translate chat conversations</source>
            <translation>自動翻譯聊天會話</translation>
        </message>
        <message>
            <source>All messages will be translated automatically.</source>
            <translation>所有訊息將自動翻譯。</translation>
        </message>
        <message>
            <source>Target language</source>
            <translation>目標語言</translation>
        </message>
        <message>
            <source>Translation display</source>
            <translation>翻譯顯示</translation>
        </message>
        <message>
            <source>Show original and translated text</source>
            <translation>顯示原文和譯文</translation>
        </message>
        <message>
            <source>Show translated text only</source>
            <translation>僅顯示譯文</translation>
        </message>
        <message>
            <source>Font:</source>
            <translation>字型：</translation>
        </message>
        <message>
            <source>Use FreeType (high-quality font rendering)</source>
            <translation>使用 FreeType（高品質字型渲染）</translation>
        </message>
        <message>
            <source>Send message</source>
            <translation>傳訊息</translation>
        </message>
        <message>
            <source>Show/Hide Velmo</source>
            <translation>顯示/隱藏維墨</translation>
        </message>
        <message>
            <source>Screenshot</source>
            <translation>截圖</translation>
        </message>
        <message>
            <source>Server Type:</source>
            <translation>伺服器類型：</translation>
        </message>
        <message>
            <source>Log in with the server address</source>
            <translation>通過伺服器位址登入</translation>
        </message>
        <message>
            <source>Log in with the Corp ID</source>
            <translation>通過總機號登入</translation>
        </message>
        <message>
            <source>Inner host:</source>
            <translation>內網伺服器位址：</translation>
        </message>
        <message>
            <source>External network server Address:</source>
            <translation>外網伺服器位址：</translation>
        </message>
        <message>
            <source>Port:</source>
            <translation>連接埠：</translation>
        </message>
    </context>
    <context>
        <name>CStateModel</name>
        <message>
            <source>on the line</source>
            <translation>在線</translation>
        </message>
    </context>
    <context>
        <name>CTipWnd</name>
        <message>
            <source>Unread</source>
            <translation>未讀</translation>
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
            <translation>開啟(&amp;O)</translation>
        </message>
        <message>
            <source>&amp;Unread messages</source>
            <translation>未讀訊息(&amp;U)</translation>
        </message>
        <message>
            <source>&amp;Exit</source>
            <translation>結束(&amp;E)</translation>
        </message>
    </context>
    <context>
        <name>CWebLoginController</name>
        <message>
            <source>No server is set yet. Please set the server address first.</source>
            <translation>尚未設定伺服器，請先設定伺服器位址。</translation>
        </message>
        <message>
            <source>Sign in on the server %1 (port %2, enterprise %3)?</source>
            <translation>是否登入伺服器%1（連接埠%2，企業%3）？</translation>
        </message>
        <message>
            <source>This ID is already signed in.</source>
            <translation>該帳號已登入。</translation>
        </message>
        <message>
            <source>The system keyring cannot be reached: your password is not remembered and automatic sign-in is off.</source>
            <translation>無法連接系統密鑰環：密碼不會被記住，自動登入已關閉。</translation>
        </message>
        <message>
            <source>Failed to get verification code, please fill in the server address first.</source>
            <translation>取得驗證碼失敗，請先填寫伺服器位址。</translation>
        </message>
        <message>
            <source>Failed to get verification code!</source>
            <translation>取得驗證碼失敗！</translation>
        </message>
        <message>
            <source>Are you sure to delete this account from the list?</source>
            <translation>確定要從列表中刪除該帳號嗎？</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>The server version is too low and the forgot password function cannot be used, please contact the administrator</source>
            <translation>伺服器版本過低，無法使用忘記密碼功能，請聯絡管理員</translation>
        </message>
        <message>
            <source>If the forgotten password feature is not enabled, please contact the administrator</source>
            <translation>忘記密碼功能未開啟，請聯絡管理員</translation>
        </message>
        <message>
            <source>Network error!</source>
            <translation>網路錯誤！</translation>
        </message>
        <message>
            <source>Automatic sign-in failed, please sign in again.</source>
            <translation>自動登入失敗，請重新登入。</translation>
        </message>
    </context>
    <context>
        <name>CWebView</name>
        <message>
            <source>message record</source>
            <translation>訊息記錄</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>"%1" is a program or script. Open it anyway?</source>
            <translation>「%1」是程式或指令碼。仍要開啟嗎？</translation>
        </message>
        <message>
            <source>Copy</source>
            <translation>複製</translation>
        </message>
        <message>
            <source>Save as</source>
            <translation>另存新檔</translation>
        </message>
        <message>
            <source>Save to Velmo drive</source>
            <translation>儲存到維墨網盤</translation>
        </message>
        <message>
            <source>Open</source>
            <translation>開啟</translation>
        </message>
        <message>
            <source>Open folder</source>
            <translation>開啟資料夾</translation>
        </message>
    </context>
    <context>
        <name>CWholeTextWnd</name>
        <message>
            <source>Whole message</source>
            <translation>完整訊息</translation>
        </message>
        <message>
            <source>Copy</source>
            <translation>複製</translation>
        </message>
        <message>
            <source>Show the whole message</source>
            <translation>查看完整訊息</translation>
        </message>
    </context>
    <context>
        <name>CWorkspaceController</name>
        <message>
            <source>Common Group</source>
            <translation>常用群組</translation>
        </message>
        <message>
            <source>Common Dept</source>
            <translation>常用部門</translation>
        </message>
        <message>
            <source>Frequent Contacts</source>
            <translation>常用聯絡人</translation>
        </message>
        <message>
            <source>Remind contacts when online</source>
            <translation>上線提醒</translation>
        </message>
    </context>
    <context>
        <name>CWorkspaceModel</name>
        <message>
            <source>Failed to add common dept</source>
            <translation>加入常用部門失敗</translation>
        </message>
        <message>
            <source>Failed to remove common dept</source>
            <translation>移除常用部門失敗</translation>
        </message>
    </context>
    <context>
        <name>GroupSettingWnd</name>
        <message>
            <source>Group settings</source>
            <translation>群組設定</translation>
        </message>
        <message>
            <source>Avatar setting:</source>
            <translation>群組大頭貼：</translation>
        </message>
        <message>
            <source>TextLabel</source>
            <translation>TextLabel</translation>
        </message>
        <message>
            <source>Chat session:</source>
            <translation>會話：</translation>
        </message>
        <message>
            <source>Enable "Mute notifications"</source>
            <translation>開啟「訊息免打擾」</translation>
        </message>
        <message>
            <source>Add to common groups</source>
            <translation>加入常用群組</translation>
        </message>
        <message>
            <source>Automatic translation</source>
            <translation>自動翻譯</translation>
        </message>
        <message>
            <source>Group owner:</source>
            <translation>群主：</translation>
        </message>
        <message>
            <source>Permission:</source>
            <translation>權限：</translation>
        </message>
        <message>
            <source>Allow "Invite fellows"</source>
            <translation>允許「邀請他人」</translation>
        </message>
        <message>
            <source>Allow "Quit Group"</source>
            <translation>允許「退出群組」</translation>
        </message>
        <message>
            <source>Allow "Modify Group Name"</source>
            <translation>允許「修改群組名稱」</translation>
        </message>
        <message>
            <source>Mute Settings:</source>
            <translation>禁言設定：</translation>
        </message>
        <message>
            <source>Ban All</source>
            <translation>全員禁言</translation>
        </message>
        <message>
            <source>Add a whitelist</source>
            <translation>新增白名單</translation>
        </message>
        <message>
            <source>Members of the whitelist may make statements</source>
            <translation>白名單成員可以發言</translation>
        </message>
        <message>
            <source>App Permission:</source>
            <translation>應用權限：</translation>
        </message>
        <message>
            <source>Group space upload permissions</source>
            <translation>群組空間上傳權限</translation>
        </message>
        <message>
            <source>Allow everyone</source>
            <translation>允許所有人</translation>
        </message>
        <message>
            <source>Only administrators are allowed</source>
            <translation>僅允許管理員</translation>
        </message>
        <message>
            <source>Announcement</source>
            <translation>群組公告</translation>
        </message>
        <message>
            <source>Only administrator can edit</source>
            <translation>僅管理員可編輯</translation>
        </message>
        <message>
            <source>Allow selected member to edit</source>
            <translation>允許指定成員編輯</translation>
        </message>
        <message>
            <source>Select</source>
            <translation>選擇</translation>
        </message>
        <message>
            <source>Other:</source>
            <translation>其他：</translation>
        </message>
        <message>
            <source>Dismiss this group</source>
            <translation>解散此群組</translation>
        </message>
        <message>
            <source>Leave this group</source>
            <translation>退出此群組</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>確定</translation>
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
            <translation>公告待確認</translation>
        </message>
    </context>
    <context>
        <name>MsgListDelegate</name>
        <message>
            <source>'s chats record</source>
            <translation>的聊天記錄</translation>
        </message>
    </context>
    <context>
        <name>NotifyWebPage</name>
        <message>
            <source>Allow %1 to share your screen?</source>
            <translation>允許%1分享你的螢幕嗎？</translation>
        </message>
        <message>
            <source>Allow %1 to use your camera and microphone?</source>
            <translation>允許%1使用你的攝影機和麥克風嗎？</translation>
        </message>
        <message>
            <source>Permission Request</source>
            <translation>權限請求</translation>
        </message>
        <message>
            <source>Allow %1 to open all %2 links?</source>
            <translation>允許%1開啟所有%2連結嗎？</translation>
        </message>
    </context>
    <context>
        <name>Picvue</name>
        <message>
            <source>Picture</source>
            <translation>圖片</translation>
        </message>
        <message>
            <source>Previous</source>
            <translation>上一張</translation>
        </message>
        <message>
            <source>Next</source>
            <translation>下一張</translation>
        </message>
        <message>
            <source>The picture cannot be shown</source>
            <translation>無法顯示這張圖片</translation>
        </message>
        <message>
            <source>The picture is too large to show (%1 x %2)</source>
            <translation>圖片太大，無法顯示（%1 × %2）</translation>
        </message>
        <message>
            <source>Loading...</source>
            <translation>正在載入…</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>關閉</translation>
        </message>
    </context>
    <context>
        <name>QCoreApplication</name>
        <message>
            <source>[Online Doc]</source>
            <translation>[在線文檔]</translation>
        </message>
        <message>
            <source>Are you sure to delete the selected message history?</source>
            <translation>確定要刪除所選的訊息記錄嗎？</translation>
        </message>
        <message>
            <source>All (*)</source>
            <translation>所有檔案 (*)</translation>
        </message>
    </context>
    <context>
        <name>QObject</name>
        <message>
            <source>There is no address to open.</source>
            <translation>沒有可以開啟的位址。</translation>
        </message>
        <message>
            <source>This link was not opened: only web addresses open outside the client.</source>
            <translation>此連結未開啟：只有網頁位址可以在用戶端以外開啟。</translation>
        </message>
        <message>
            <source>This link was not opened: it would carry your sign-in token to another site.</source>
            <translation>此連結未開啟：它會把你的登入憑證帶到其他網站。</translation>
        </message>
        <message>
            <source>This link was not opened: its address hides where it leads.</source>
            <translation>此連結未開啟：它的位址隱藏了真實去向。</translation>
        </message>
        <message>
            <source>This link was not opened: its address is too long to hand to a web browser.</source>
            <translation>此連結未開啟：它的位址太長，無法交給網頁瀏覽器。</translation>
        </message>
        <message>
            <source>This address was not opened: only web pages open in the client.</source>
            <translation>此位址未開啟：用戶端中只能開啟網頁。</translation>
        </message>
        <message>
            <source>The link could not be opened: no web browser is set up on this computer.</source>
            <translation>無法開啟此連結：這台電腦上沒有設定網頁瀏覽器。</translation>
        </message>
        <message>
            <source>Picture too large to preview
%1 x %2</source>
            <translation>圖片太大，無法預覽
%1 × %2</translation>
        </message>
        <message>
            <source>[This message is too large to show]</source>
            <translation>[此訊息過大，無法顯示]</translation>
        </message>
        <message>
            <source>[Unknown Message! Please update client to view]</source>
            <translation>[未知訊息！請升級用戶端後查看]</translation>
        </message>
        <message>
            <source>[Voice]</source>
            <translation>[語音]</translation>
        </message>
        <message>
            <source>[Video]</source>
            <translation>[影片]</translation>
        </message>
        <message>
            <source>[Voice/video call]</source>
            <translation>[語音/視訊通話]</translation>
        </message>
        <message>
            <source>[Image]</source>
            <translation>[圖片]</translation>
        </message>
        <message>
            <source>[File]</source>
            <translation>[檔案]</translation>
        </message>
        <message>
            <source>Report Reminder</source>
            <translation>匯報提醒</translation>
        </message>
        <message>
            <source>You recalled a message</source>
            <translation>你撤回了一則訊息</translation>
        </message>
        <message>
            <source> Recalled a message</source>
            <translation>撤回了一則訊息</translation>
        </message>
        <message>
            <source>[Poll]</source>
            <translation>[投票]</translation>
        </message>
        <message>
            <source>[Location message]</source>
            <translation>[位置訊息]</translation>
        </message>
        <message>
            <source>[Remote Desktop]</source>
            <translation>[遠程桌面]</translation>
        </message>
        <message>
            <source>[Network disk] %1</source>
            <translation>[網盤] %1</translation>
        </message>
        <message>
            <source>[Online Doc] %1</source>
            <translation>[在線文檔] %1</translation>
        </message>
        <message>
            <source>[Folder] %1</source>
            <translation>[資料夾] %1</translation>
        </message>
        <message>
            <source>[Chat history]</source>
            <translation>[聊天記錄]</translation>
        </message>
        <message>
            <source>[image]</source>
            <translation>[圖片]</translation>
        </message>
        <message>
            <source>[link]</source>
            <translation>[連結]</translation>
        </message>
        <message>
            <source>cancel</source>
            <translation>取消</translation>
        </message>
        <message>
            <source>save</source>
            <translation>儲存</translation>
        </message>
        <message>
            <source>send</source>
            <translation>傳送</translation>
        </message>
        <message>
            <source>open</source>
            <translation>開啟</translation>
        </message>
        <message>
            <source>[Retmote Desktop]</source>
            <translation>[遠程桌面]</translation>
        </message>
        <message>
            <source>Network disk</source>
            <translation>網盤</translation>
        </message>
        <message>
            <source>[Online doc]</source>
            <translation>[在線文檔]</translation>
        </message>
        <message>
            <source>[Sticker]</source>
            <translation>[表情]</translation>
        </message>
        <message>
            <source>[New system sticker not supported, please update the current version]</source>
            <translation>[暫不支援的新系統表情，請升級目前版本]</translation>
        </message>
        <message>
            <source>[Voice messages, please use the mobile client to view]</source>
            <translation>[語音訊息，請使用手機用戶端查看]</translation>
        </message>
        <message>
            <source>[Video messages, please use the mobile client to view]</source>
            <translation>[影片訊息，請使用手機用戶端查看]</translation>
        </message>
        <message>
            <source>[Location messages, please use the mobile client to view]</source>
            <translation>[位置訊息，請使用手機用戶端查看]</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>Remote Assistance needs administrator privileges, which cannot be obtained on this computer.</source>
            <translation>遠程協助需要管理員權限，在這台電腦上無法獲得。</translation>
        </message>
        <message>
            <source>To use Remote Assistance, you need to obtain some administrator privileges. Do you want to perform UAC authorization?</source>
            <translation>使用遠程協助需要獲得部分管理員權限，是否進行授權？</translation>
        </message>
        <message>
            <source>Reply</source>
            <translation>回覆</translation>
        </message>
        <message>
            <source>Administrator recalled %1's message</source>
            <translation>管理員撤回了%1的訊息</translation>
        </message>
        <message>
            <source>Group owner recalled %1's message</source>
            <translation>群主撤回了%1的訊息</translation>
        </message>
        <message>
            <source>Group owner recalled your message</source>
            <translation>群主撤回了你的訊息</translation>
        </message>
        <message>
            <source>Offline</source>
            <translation>離線</translation>
        </message>
        <message>
            <source>Online</source>
            <translation>在線</translation>
        </message>
        <message>
            <source>Web Online</source>
            <translation>網頁在線</translation>
        </message>
        <message>
            <source>VEZ Online</source>
            <translation>VEZ在線</translation>
        </message>
        <message>
            <source>Mobile Online</source>
            <translation>手機在線</translation>
        </message>
        <message>
            <source>Leave</source>
            <translation>離開</translation>
        </message>
        <message>
            <source>Mac Online</source>
            <translation>Mac在線</translation>
        </message>
        <message>
            <source>All members have read</source>
            <translation>全部已讀</translation>
        </message>
        <message>
            <source>Read</source>
            <translation>已讀</translation>
        </message>
        <message>
            <source>%1 unread</source>
            <translation>%1人未讀</translation>
        </message>
        <message>
            <source>Unread</source>
            <translation>未讀</translation>
        </message>
        <message>
            <source>Save as</source>
            <translation>另存新檔</translation>
        </message>
        <message>
            <source>Select folder</source>
            <translation>選擇資料夾</translation>
        </message>
        <message>
            <source>Network disk upload</source>
            <translation>網盤上傳</translation>
        </message>
        <message>
            <source>Network disk download</source>
            <translation>網盤下載</translation>
        </message>
        <message>
            <source>send file</source>
            <translation>傳送檔案</translation>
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
            <translation>捂臉</translation>
        </message>
        <message>
            <source>LoL</source>
            <translation>笑哭</translation>
        </message>
        <message>
            <source>Happy</source>
            <translation>開心</translation>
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
            <translation>乾杯</translation>
        </message>
        <message>
            <source>PushGlasses</source>
            <translation>推眼鏡</translation>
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
            <translation>敬禮</translation>
        </message>
        <message>
            <source>Drink Cola</source>
            <translation>喝可樂</translation>
        </message>
        <message>
            <source>Shoot</source>
            <translation>射門</translation>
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
            <translation>發呆</translation>
        </message>
        <message>
            <source>CoolGuy</source>
            <translation>得意</translation>
        </message>
        <message>
            <source>Sob</source>
            <translation>流淚</translation>
        </message>
        <message>
            <source>Shy</source>
            <translation>害羞</translation>
        </message>
        <message>
            <source>Silent</source>
            <translation>閉嘴</translation>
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
            <translation>尷尬</translation>
        </message>
        <message>
            <source>Angry</source>
            <translation>發怒</translation>
        </message>
        <message>
            <source>Tongue</source>
            <translation>調皮</translation>
        </message>
        <message>
            <source>Grin</source>
            <translation>齜牙</translation>
        </message>
        <message>
            <source>Astonish</source>
            <translation>驚訝</translation>
        </message>
        <message>
            <source>Frown</source>
            <translation>難過</translation>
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
            <translation>飢餓</translation>
        </message>
        <message>
            <source>Drowsy</source>
            <translation>困</translation>
        </message>
        <message>
            <source>Panic</source>
            <translation>驚恐</translation>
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
            <translation>悠閒</translation>
        </message>
        <message>
            <source>Strive</source>
            <translation>奮鬥</translation>
        </message>
        <message>
            <source>Scold</source>
            <translation>咒罵</translation>
        </message>
        <message>
            <source>Shocked</source>
            <translation>疑問</translation>
        </message>
        <message>
            <source>Hiss</source>
            <translation>噓</translation>
        </message>
        <message>
            <source>Dizzy</source>
            <translation>暈</translation>
        </message>
        <message>
            <source>Crazy</source>
            <translation>瘋了</translation>
        </message>
        <message>
            <source>Toasted</source>
            <translation>衰</translation>
        </message>
        <message>
            <source>Skull</source>
            <translation>骷髏</translation>
        </message>
        <message>
            <source>Hammer</source>
            <translation>敲打</translation>
        </message>
        <message>
            <source>Bye</source>
            <translation>再見</translation>
        </message>
        <message>
            <source>Speechless</source>
            <translation>無語</translation>
        </message>
        <message>
            <source>NosePick</source>
            <translation>摳鼻</translation>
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
            <translation>壞笑</translation>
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
            <translation>鄙視</translation>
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
            <translation>陰險</translation>
        </message>
        <message>
            <source>Kiss</source>
            <translation>親親</translation>
        </message>
        <message>
            <source>Scare</source>
            <translation>嚇</translation>
        </message>
        <message>
            <source>Whimper</source>
            <translation>可憐</translation>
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
            <translation>問號臉</translation>
        </message>
        <message>
            <source>Smugshrug</source>
            <translation>攤手</translation>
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
            <translation>讓我看看</translation>
        </message>
        <message>
            <source>CrazyBusy</source>
            <translation>忙瘋了</translation>
        </message>
        <message>
            <source>Dark Circles</source>
            <translation>黑眼圈</translation>
        </message>
        <message>
            <source>Baldness</source>
            <translation>禿頭</translation>
        </message>
        <message>
            <source>Please</source>
            <translation>拜託</translation>
        </message>
        <message>
            <source>Respect</source>
            <translation>佩服</translation>
        </message>
        <message>
            <source>Hug</source>
            <translation>擁抱</translation>
        </message>
        <message>
            <source>RaiseHands</source>
            <translation>舉手</translation>
        </message>
        <message>
            <source>ThumbsUp</source>
            <translation>強</translation>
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
            <translation>勝利</translation>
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
            <translation>拳頭</translation>
        </message>
        <message>
            <source>Poor</source>
            <translation>差勁</translation>
        </message>
        <message>
            <source>LoveYou</source>
            <translation>愛你</translation>
        </message>
        <message>
            <source>NO</source>
            <translation>NO</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>確定</translation>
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
            <translation>凋謝</translation>
        </message>
        <message>
            <source>Lips</source>
            <translation>嘴唇</translation>
        </message>
        <message>
            <source>Heart</source>
            <translation>愛心</translation>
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
            <translation>可樂</translation>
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
            <translation>慶祝</translation>
        </message>
        <message>
            <source>Gift</source>
            <translation>禮物</translation>
        </message>
        <message>
            <source>Firecracker</source>
            <translation>爆竹</translation>
        </message>
        <message>
            <source>RedPacket</source>
            <translation>紅包</translation>
        </message>
        <message>
            <source>Broadcast</source>
            <translation>廣播</translation>
        </message>
        <message>
            <source>Lightning</source>
            <translation>閃電</translation>
        </message>
        <message>
            <source>Bomb</source>
            <translation>炸彈</translation>
        </message>
        <message>
            <source>Football</source>
            <translation>足球</translation>
        </message>
        <message>
            <source>Basketball</source>
            <translation>籃球</translation>
        </message>
        <message>
            <source>Pingpong</source>
            <translation>乒乓</translation>
        </message>
        <message>
            <source>Pig</source>
            <translation>豬頭</translation>
        </message>
        <message>
            <source>Ladybug</source>
            <translation>瓢蟲</translation>
        </message>
        <message>
            <source>Moon</source>
            <translation>月亮</translation>
        </message>
        <message>
            <source>Sun</source>
            <translation>太陽</translation>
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
            <translation>飯</translation>
        </message>
        <message>
            <source>Love</source>
            <translation>愛情</translation>
        </message>
        <message>
            <source>Kissing</source>
            <translation>飛吻</translation>
        </message>
        <message>
            <source>Waddle</source>
            <translation>跳跳</translation>
        </message>
        <message>
            <source>Tremble</source>
            <translation>發抖</translation>
        </message>
        <message>
            <source>Aaagh!</source>
            <translation>慪火</translation>
        </message>
        <message>
            <source>Twirl</source>
            <translation>轉圈</translation>
        </message>
        <message>
            <source>Kowtow</source>
            <translation>磕頭</translation>
        </message>
        <message>
            <source>Back</source>
            <translation>回頭</translation>
        </message>
        <message>
            <source>RopeSkipping</source>
            <translation>跳繩</translation>
        </message>
        <message>
            <source>Surrender</source>
            <translation>投降</translation>
        </message>
        <message>
            <source>Excitement</source>
            <translation>激動</translation>
        </message>
        <message>
            <source>Flurry</source>
            <translation>亂舞</translation>
        </message>
        <message>
            <source>Taiji-L</source>
            <translation>左太極</translation>
        </message>
        <message>
            <source>Taiji-R</source>
            <translation>右太極</translation>
        </message>
        <message>
            <source>Cleaver</source>
            <translation>菜刀</translation>
        </message>
        <message>
            <source>FaceSlap</source>
            <translation>打臉</translation>
        </message>
        <message>
            <source>ActingCute</source>
            <translation>賣萌</translation>
        </message>
        <message>
            <source>Spurting</source>
            <translation>噴血</translation>
        </message>
        <message>
            <source>Surprise</source>
            <translation>驚喜</translation>
        </message>
        <message>
            <source>Afflatus</source>
            <translation>靈感</translation>
        </message>
        <message>
            <source>Thanks</source>
            <translation>感謝</translation>
        </message>
        <message>
            <source>Helpless</source>
            <translation>無奈</translation>
        </message>
        <message>
            <source>[Emoticons that are not supported, please update the current version]</source>
            <translation>[暫不支援的表情，請升級目前版本]</translation>
        </message>
        <message>
            <source>[Picture]</source>
            <translation>[圖片]</translation>
        </message>
        <message>
            <source>[Audio]</source>
            <translation>[語音]</translation>
        </message>
        <message>
            <source>[video]</source>
            <translation>[影片]</translation>
        </message>
        <message>
            <source>[Link]</source>
            <translation>[連結]</translation>
        </message>
        <message>
            <source>[Recall the message]</source>
            <translation>[撤回了一則訊息]</translation>
        </message>
        <message>
            <source>[Vote]</source>
            <translation>[投票]</translation>
        </message>
        <message>
            <source>[Mailbox]</source>
            <translation>[郵件]</translation>
        </message>
        <message>
            <source>[Remote assistance]</source>
            <translation>[遠程協助]</translation>
        </message>
        <message>
            <source>[Network disk]</source>
            <translation>[網盤]</translation>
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
            <translation>維墨提示</translation>
        </message>
        <message>
            <source>The password has expired, please change the password again</source>
            <translation>密碼已過期，請重新修改密碼</translation>
        </message>
        <message>
            <source>The password will expire after %1 days, please change the password again</source>
            <translation>密碼將在%1天後過期，請重新修改密碼</translation>
        </message>
        <message>
            <source>Display all</source>
            <translation>顯示全部</translation>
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
            <translation>- 未填寫 -</translation>
        </message>
    </context>
    <context>
        <name>ReceiptMemberTabs</name>
        <message>
            <source>Start a group chat</source>
            <translation>發起群聊</translation>
        </message>
    </context>
    <context>
        <name>SearchListItemDelegate</name>
        <message>
            <source>Dimission</source>
            <translation>離職</translation>
        </message>
        <message>
            <source>Total</source>
            <translation>共</translation>
        </message>
        <message>
            <source>members</source>
            <translation>名成員</translation>
        </message>
        <message>
            <source>contain:</source>
            <translation>包含：</translation>
        </message>
        <message>
            <source>Go to Advanced Search</source>
            <translation>前往進階搜尋</translation>
        </message>
        <message>
            <source>Find the chat log,file</source>
            <translation>搜尋聊天記錄、檔案</translation>
        </message>
    </context>
    <context>
        <name>SearchListModel</name>
        <message>
            <source>Display all</source>
            <translation>顯示全部</translation>
        </message>
        <message>
            <source>Hide</source>
            <translation>收合</translation>
        </message>
    </context>
    <context>
        <name>WebLoginWnd</name>
        <message>
            <source>Setting</source>
            <translation>伺服器設定</translation>
        </message>
        <message>
            <source>Change password</source>
            <translation>修改密碼</translation>
        </message>
        <message>
            <source>Velmo</source>
            <translation>維墨即時通</translation>
        </message>
        <message>
            <source>Domain or IP address</source>
            <translation>網域名稱或 IP 位址</translation>
        </message>
    </context>
    <context>
        <name>WebWndController</name>
        <message>
            <source>Group files</source>
            <translation>群組檔案</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>Closing the window will terminate the file transmission,proceed?</source>
            <translation>關閉視窗將終止檔案傳輸，是否繼續？</translation>
        </message>
        <message>
            <source>Save to Velmo drive</source>
            <translation>儲存到維墨網盤</translation>
        </message>
    </context>
    <context>
        <name>global_search_enter</name>
        <message>
            <source>Form</source>
            <translation>窗體</translation>
        </message>
        <message>
            <source>Go to Advanced Search</source>
            <translation>前往進階搜尋</translation>
        </message>
        <message>
            <source>Find the chat log,file</source>
            <translation>搜尋聊天記錄、檔案</translation>
        </message>
    </context>
    <context>
        <name>main</name>
        <message>
            <source>Velmo</source>
            <translation>維墨</translation>
        </message>
    </context>
</TS>
