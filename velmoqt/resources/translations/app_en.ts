<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
    <context>
        <name></name>
        <message>
            <source>send file</source>
            <translation>Send file</translation>
        </message>
        <message>
            <source>Select folder</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>AvatarSelectWnd</name>
        <message>
            <source>Profile Photo Setting</source>
            <translation>Profile photo</translation>
        </message>
        <message>
            <source>You can zoom in/out the picture with the mouse wheel</source>
            <translation>Zoom the picture in and out with the mouse wheel</translation>
        </message>
        <message>
            <source>Upload</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Default</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>OK</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Change Profile Photo</source>
            <translation>Change profile photo</translation>
        </message>
        <message>
            <source>Images (*.bmp *.jpg *.jpeg *.gif *.png *.ico)</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>The picture "%1" cannot be read. Please choose another one.</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>Brand</name>
        <message>
            <source>Velmo</source>
            <translation>Velmo</translation>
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
            <translation>Velmo</translation>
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
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Feedback</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Check for updates</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>New Features</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Copyright © Velmo. All rights reserved.</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Build %1</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Velmo V%1</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Updates cannot be checked here: the update program is not installed. Ask your administrator for the latest version.</source>
            <translation>Updates cannot be checked here: the update program is not installed. Ask your administrator for the latest version.</translation>
        </message>
    </context>
    <context>
        <name>CAnnouncementDetailWnd</name>
        <message>
            <source>Group announcement details</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>The group announcement needs to confirm the receipt</source>
            <translation>Members must confirm that they have read this announcement</translation>
        </message>
        <message>
            <source>Announcement subject:</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Input subject (Max. 50 words)</source>
            <translation>Subject (up to 50 characters)</translation>
        </message>
        <message>
            <source>Announcement content:</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Input content (Max. 500 words)</source>
            <translation>Content (up to 500 characters)</translation>
        </message>
        <message>
            <source>Edit</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Received</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Delete</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Notify all members</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Needs confirmation from member</source>
            <translation>Members must confirm</translation>
        </message>
        <message>
            <source>Post</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Updated</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Edit announcement</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>The new announcement will overwrite the original announcement, and the person who has already signed for the receipt needs to sign again.</source>
            <translation>The new announcement replaces the original one, and members who have already confirmed it must confirm again.</translation>
        </message>
        <message>
            <source>The new announcement does not need to be confirmed by all employees.</source>
            <translation>The new announcement does not need to be confirmed by the members.</translation>
        </message>
        <message>
            <source>The new announcement needs to be confirmed by all employees.</source>
            <translation>The new announcement needs to be confirmed by all members.</translation>
        </message>
        <message>
            <source>Are you sure to reissue the announcement?</source>
            <translation>Are you sure you want to reissue the announcement?</translation>
        </message>
        <message>
            <source>Checked</source>
            <translation>Confirmed</translation>
        </message>
        <message>
            <source>You have checked</source>
            <translation>You have confirmed</translation>
        </message>
        <message>
            <source>Confirm receipt</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CAnnouncementSubController</name>
        <message>
            <source>Tip</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>The announcement will be visible to all members of the group.Sure to post?</source>
            <translation>The announcement will be visible to all members of the group. Post it?</translation>
        </message>
        <message>
            <source>Are you sure to delete the announcement?</source>
            <translation>Are you sure you want to delete the announcement?</translation>
        </message>
    </context>
    <context>
        <name>CApiError</name>
        <message>
            <source>The login information is expired, please log in again</source>
            <translation>Your sign-in has expired, please sign in again</translation>
        </message>
        <message>
            <source>Unable to get the server address for logging in</source>
            <translation>Unable to get the sign-in server's address</translation>
        </message>
        <message>
            <source>Failed to connect to the server, please try again later</source>
            <translation>Could not connect to the server. Please try again later.</translation>
        </message>
        <message>
            <source>Connection has been reset</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Password has expired, please re-enter</source>
            <translation>The password has expired, please enter it again</translation>
        </message>
        <message>
            <source>Failed to get the information of the server for logging in, please check the network</source>
            <translation>Failed to get the sign-in server's information, please check the network</translation>
        </message>
        <message>
            <source>The server's certificate is not trusted, please check the server address or contact the administrator</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Unable to access the target interface, please check network</source>
            <translation>Unable to reach the server, please check the network</translation>
        </message>
        <message>
            <source>Unable to parse the returned data, please try again later</source>
            <translation>The server's reply could not be read. Please try again later.</translation>
        </message>
        <message>
            <source>Unknown error</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CAppSettingWnd</name>
        <message>
            <source>Enter</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Ctrl+Enter</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Settings</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Open folder</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Launch Velmo when system starts</source>
            <translation>Start Velmo when the computer starts</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>If you do not migrate the chat history to the default path, you need to copy the files in the original directory to the new directory to prevent the loss of pictures and files.</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Select folder</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Change Profile Photo</source>
            <translation>Change profile photo</translation>
        </message>
        <message>
            <source>Title:</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Name:</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Intranet server address:</source>
            <translation>Internal server address:</translation>
        </message>
        <message>
            <source>Switchboard number</source>
            <translation>CorpID</translation>
        </message>
    </context>
    <context>
        <name>CApplication</name>
        <message>
            <source>Tip</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Remote Assistance is in progress, exiting the client will terminate the Remote Assistance process, confirm exit?</source>
            <translation>Remote Assistance is in progress and quitting ends it. Quit anyway?</translation>
        </message>
        <message>
            <source>If you exit the program, the transmission of %1 will be terminated. Are you sure to exit?</source>
            <translation>Quitting stops the transfer of %1. Quit anyway?</translation>
        </message>
    </context>
    <context>
        <name>CAtUserController</name>
        <message>
            <source>All members</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CAudioButton</name>
        <message>
            <source>Voice message expired</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CBigAvatarLabel</name>
        <message>
            <source>Form</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CBroadAndSysMsgController</name>
        <message>
            <source>All messages are marked as read</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Set all %1 unread broadcast messages as read?</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Set all %1 unread system messages as read?</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Tip</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CCheckDetailWnd</name>
        <message>
            <source>Announcement confirmations</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>UnCheck</source>
            <translation>Not confirmed</translation>
        </message>
        <message>
            <source>Checked</source>
            <translation>Confirmed</translation>
        </message>
        <message>
            <source>All members have checked</source>
            <translation>All members have confirmed</translation>
        </message>
        <message>
            <source>No member check</source>
            <translation>No member has confirmed yet</translation>
        </message>
    </context>
    <context>
        <name>CCustomMenuOptController</name>
        <message>
            <source>Velmo tip</source>
            <translation>Velmo</translation>
        </message>
        <message>
            <source>Upload failed</source>
            <translation type="unfinished"></translation>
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
            <translation>Search contacts and chats</translation>
        </message>
        <message>
            <source>Edit work signature</source>
            <translation>Edit work signature</translation>
        </message>
        <message>
            <source>Org</source>
            <translation>Org</translation>
        </message>
        <message>
            <source>Group</source>
            <translation>Group</translation>
        </message>
        <message>
            <source>Common</source>
            <translation>Frequent</translation>
        </message>
    </context>
    <context>
        <name>CEntAppMgrSubController</name>
        <message>
            <source>Unable to open Email, The administrator did not configure the email</source>
            <translation>Email cannot be opened: the administrator has not set it up</translation>
        </message>
        <message>
            <source>Unable to open Email, The administrator did not configure the email sign in secret</source>
            <translation>Email cannot be opened: the administrator has not set up its sign-in</translation>
        </message>
        <message>
            <source>If you do not have access, please contact the Business Mailbox administrator</source>
            <translation>If you have no access, please contact the administrator of the business mailbox.</translation>
        </message>
        <message>
            <source>Unable to open Email, please check if Email address is correct</source>
            <translation>Email cannot be opened, please check the email address</translation>
        </message>
        <message>
            <source>Failed to get email address!</source>
            <translation>Could not get the email address.</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Network disk download</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>All (*)</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Can't create folder name of %1 </source>
            <translation>The folder %1 cannot be created</translation>
        </message>
        <message>
            <source>Velmo tip</source>
            <translation>Velmo</translation>
        </message>
        <message>
            <source>Your ip is forbidden to download file</source>
            <translation>Downloads are not allowed from your IP address</translation>
        </message>
        <message>
            <source>Velmo Prompt</source>
            <translation>Velmo</translation>
        </message>
        <message>
            <source>File does not exist or has been removed</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>%1 asks to run the program %2. Run it?</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>The number of files exceeds %1 and cannot be uploaded.</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>%1 asks to upload these files:
%2</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Network disk upload</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Select folder</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>send file</source>
            <translation>Send file</translation>
        </message>
        <message>
            <source>The app could not be opened: the list of apps could not be read</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>The app could not be opened: the server gave no sign-in token</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>"%1" has no address to open; your administrator can set one up</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>The app could not be opened: the server gave no address for it</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>This app is not available to you</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>"%1" cannot be opened in this client</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Closing the window will terminate the file transmission,proceed?</source>
            <translation>Closing the window stops the file transfer. Continue?</translation>
        </message>
        <message>
            <source>The link has no address to open</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>The app of this link is not available to you</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>The page has no address to open</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>The page could not be opened: no web browser took it</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CFaceWnd</name>
        <message>
            <source>Emoticons</source>
            <translation>Emoticons</translation>
        </message>
        <message>
            <source>Default Stickers</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Custom Stickers</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CFavoriteSessionsItemDelegate</name>
        <message>
            <source>RCA</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>ALL</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Dept</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CFileModel</name>
        <message>
            <source>Files with a size of 0 bytes cannot be sent</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Failed to send. The maximum transmission limit is</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Missing or incorrect parameters</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Server computing group space capacity has an error</source>
            <translation>The server could not work out the group space's capacity.</translation>
        </message>
        <message>
            <source>Insufficient space capacity</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>The server detected an error in the file</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Server failed to save file to disk</source>
            <translation>The server could not save the file.</translation>
        </message>
        <message>
            <source>No permission to upload files</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>The server detected an error with the upload permission</source>
            <translation>The server could not check the upload permission.</translation>
        </message>
        <message>
            <source>The saved file already exists on the server</source>
            <translation>The file already exists on the server.</translation>
        </message>
        <message>
            <source>The network drive folder has been deleted by the owner and cannot be opened</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>The network disk file has been deleted by the owner and cannot be downloaded</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>You do not have file view permissions</source>
            <translation>You do not have permission to view this file.</translation>
        </message>
        <message>
            <source>Successfully Save to Velmo Drive</source>
            <translation>Saved to Velmo Drive</translation>
        </message>
        <message>
            <source>Failed to Save to Velmo drive</source>
            <translation>Failed to save to Velmo Drive</translation>
        </message>
    </context>
    <context>
        <name>CFileWidget</name>
        <message>
            <source>Server files expired</source>
            <translation>Expired on the server</translation>
        </message>
        <message>
            <source>The local directory has been deleted</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Local files has deleted</source>
            <translation>The local file has been deleted</translation>
        </message>
        <message>
            <source>Upload failed</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Download failed</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Download cancelled</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Network error</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Waiting for receipt</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Upload cancelled</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>The file size exceeds %1M</source>
            <translation>The file is larger than %1 MB</translation>
        </message>
        <message>
            <source>Calculating folder size...</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Compressing folder...</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Cannot send 0 byte folder</source>
            <translation>An empty folder cannot be sent</translation>
        </message>
        <message>
            <source>The group space is full</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CForwardSelectSessController</name>
        <message>
            <source>File Transfer</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>提示</source>
            <translation>Tip</translation>
        </message>
        <message>
            <source>内容中含有不支持转发至互联会话的消息类型。</source>
            <translation>The content contains message types that cannot be forwarded to interconnected chat sessions.</translation>
        </message>
        <message>
            <source>Contact</source>
            <translation>Contacts</translation>
        </message>
        <message>
            <source>Group chat session</source>
            <translation>Group chats</translation>
        </message>
    </context>
    <context>
        <name>CHistoryMsgFileItem</name>
        <message>
            <source>Not downloaded</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Downloaded</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Save as</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Open</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Open folder</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CIMController</name>
        <message>
            <source>Save success</source>
            <translation>Saved</translation>
        </message>
        <message>
            <source>Vez agent is online, can not exit session</source>
            <translation>A VEZ agent is online: the chat session cannot be left</translation>
        </message>
        <message>
            <source>Velmo tip</source>
            <translation>Velmo</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Failed to send</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Failed to send: %1</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Failed to send to another chat</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Failed to send to another chat: %1</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Failed to send to "%1"</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Failed to send to "%1": %2</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>All</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>The page could not be opened: the server gave no sign-in token</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Meetings management</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Application management</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Group poll</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Files with a size of 0 bytes cannot be sent</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Server size not have upload limit settings</source>
            <translation>The server has no upload size limit set</translation>
        </message>
        <message>
            <source>Failed to send. The maximum transmission limit is</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source> %1M</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Images over 20M in size will be sent as files</source>
            <translation>Pictures over 20 MB are sent as files</translation>
        </message>
        <message>
            <source>The file is currently being opened. Please close it and try again.</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Your ip is forbidden to download file</source>
            <translation>Downloads are not allowed from your IP address</translation>
        </message>
        <message>
            <source>Image not exist</source>
            <translation>The picture does not exist</translation>
        </message>
        <message>
            <source>Video not exist</source>
            <translation>The video does not exist</translation>
        </message>
        <message>
            <source>"%1" can run a program on this computer. Open it anyway?</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Save as</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Saved failed</source>
            <translation>Saving failed</translation>
        </message>
        <message>
            <source>The message you edited contains sensitive words and has been blocked</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Undownloaded files</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Voice</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Chat History</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Poll</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Voice/Video Call</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Application links</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Location</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Sensitive words</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Of the selected messages, %1 cannot be forwarded</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Forwarding failed, the selected session has been blocked and cannot be forwarded</source>
            <translation>Forwarding failed: the chosen chat session is blocked</translation>
        </message>
        <message>
            <source>Forwarded successfully</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>The message sent contains sensitive words and has been blocked</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source> And </source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>(No group owner)</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>You are the group owner, please transfer your ownership before quiting the group.</source>
            <translation>You are the group owner, please transfer your ownership before quitting the group.</translation>
        </message>
        <message>
            <source>Upload failed</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>The version is too low to manage the administrator, please contact the administrator to upgrade</source>
            <translation>The server version is too old to manage administrators, please ask the administrator to upgrade</translation>
        </message>
        <message>
            <source>Currently, the service is parallel to VEZ, so this operation is not supported.</source>
            <translation>This operation is not supported while the service runs alongside VEZ.</translation>
        </message>
        <message>
            <source>Failed to manage group adminstrator</source>
            <translation>Failed to manage group administrator</translation>
        </message>
        <message>
            <source>Velmo Prompt</source>
            <translation>Velmo</translation>
        </message>
        <message>
            <source>The version is too low to mute the group notifications, please contact the adminis to upgrade</source>
            <translation>The version is too low to mute the group notifications, please contact the administrator to upgrade</translation>
        </message>
        <message>
            <source>Word count exceeds limit!</source>
            <translation>The message is too long.</translation>
        </message>
        <message>
            <source>The link has no address to open</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>No program on this computer could open it</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>The page could not be opened: no web browser took it</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Open the folder "%1"?</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>The card has no address to open</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Low server version, please upgrade</source>
            <translation>The server version is too old, please ask for an upgrade</translation>
        </message>
        <message>
            <source>Initiate a chat</source>
            <translation>Start a chat</translation>
        </message>
        <message>
            <source>Copy the account</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>@%1</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Set Group Admin</source>
            <translation>Make group admin</translation>
        </message>
        <message>
            <source>Cancel Group Admin status</source>
            <translation>Remove Group Admin status</translation>
        </message>
        <message>
            <source>Remove this member</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>The member has been deleted</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>You do not have permission to add members.</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Warning</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>No permission to create groups, please contact the administrator.</source>
            <translation>You may not create groups. Please contact the administrator.</translation>
        </message>
        <message>
            <source>Can't revoke message of administrator</source>
            <translation>An administrator's message cannot be recalled</translation>
        </message>
        <message>
            <source>Comfirm to recall %1's messages?</source>
            <translation>Confirm to recall %1's messages?</translation>
        </message>
        <message>
            <source>The undownloaded file does not support %1, please download it and try again</source>
            <translation>A file not yet downloaded cannot be used for %1; please download it and try again</translation>
        </message>
        <message>
            <source>There are still %1 tasks being processed, please wait</source>
            <translation>%1 tasks are still in progress. Please wait.</translation>
        </message>
        <message>
            <source>Among the selected messages, %1 does not support %2, and the remaining selected %3 messages are allowed for this action</source>
            <translation>Of the selected messages, %1 cannot be used for %2; the other %3 can</translation>
        </message>
        <message>
            <source>todos</source>
            <translation>To-dos</translation>
        </message>
        <message>
            <source>Are you sure to delete the selected message history?</source>
            <translation>Are you sure you want to delete the selected message history?</translation>
        </message>
        <message>
            <source>Unable to locate the original message</source>
            <translation>The original message cannot be found.</translation>
        </message>
        <message>
            <source>Loading</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>%1 poked you</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>%1 があなたに Poke しました</source>
            <translation type="unfinished"></translation>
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
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>あなたが %1 に Poke しました</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>The other person state is Offline in to the desktop version, not to support Poke</source>
            <translation>The other person is offline on the desktop client and cannot be poked</translation>
        </message>
        <message>
            <source>You send a poke too often, please send it again later</source>
            <translation>You are poking too often, please try again later</translation>
        </message>
        <message>
            <source>Remote desktop is not available: your enterprise has no remote-assistance server</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Remote desktop needs administrator rights, which cannot be had here</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>The remote-assistance program could not be started</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Failed to recall, message has been sent over %1 hours</source>
            <translation>Cannot recall: the message was sent more than %1 hours ago</translation>
        </message>
        <message>
            <source>Failed to recall, message has been sent over %1 mins</source>
            <translation>Cannot recall: the message was sent more than %1 minutes ago</translation>
        </message>
        <message>
            <source>Failed to send, you are offline!</source>
            <translation>Cannot send: you are offline.</translation>
        </message>
        <message>
            <source>Unable to send a blank message</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Velmo Tip</source>
            <translation>Velmo</translation>
        </message>
        <message>
            <source>The message sent contains sensitive words, please edit again</source>
            <translation>The message contains sensitive words. Please edit it and send it again.</translation>
        </message>
        <message>
            <source>The session no longer exists, should it be recreated?</source>
            <translation>The chat session no longer exists. Create it again?</translation>
        </message>
        <message>
            <source>This session cannot be recreated; start a new chat instead</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>You don't have permission to perform that action.</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Receipt...</source>
            <translation>Read receipt requested...</translation>
        </message>
        <message>
            <source>Banned</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>SMS records</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CIMWnd</name>
        <message>
            <source>Unread</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Start group talkie</source>
            <translation>Start a group walkie-talkie</translation>
        </message>
        <message>
            <source>Invite members</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>start remote desktop</source>
            <translation>Start remote desktop</translation>
        </message>
        <message>
            <source>Group files</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>messages record</source>
            <translation>Chat history</translation>
        </message>
        <message>
            <source>Chat session settings</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Group Talkie</source>
            <translation>Group walkie-talkie</translation>
        </message>
        <message>
            <source>Join</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>face</source>
            <translation>Emoticons</translation>
        </message>
        <message>
            <source>picture</source>
            <translation>Picture</translation>
        </message>
        <message>
            <source>screenshot</source>
            <translation>Screenshot</translation>
        </message>
        <message>
            <source>file</source>
            <translation>File</translation>
        </message>
        <message>
            <source>message receipt</source>
            <translation>Read receipt</translation>
        </message>
        <message>
            <source>vote</source>
            <translation>Poll</translation>
        </message>
        <message>
            <source>shake</source>
            <translation>Poke</translation>
        </message>
        <message>
            <source>Chat History</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Send</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>    取消</source>
            <translation>    Cancel</translation>
        </message>
        <message>
            <source>Title:</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Cel.:</source>
            <translation>Mobile:</translation>
        </message>
        <message>
            <source>Tel:</source>
            <translation>Phone:</translation>
        </message>
        <message>
            <source>Email:</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Signature:</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Announcement</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Members</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Search members</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>All</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>File</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Image</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>File transfer</source>
            <translation>File Transfer</translation>
        </message>
        <message>
            <source>Press Enter to send</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Press Ctrl+Enter to send</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Take a screenshot and hide current window</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>send folder</source>
            <translation>Send folder</translation>
        </message>
        <message>
            <source>Banned</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>"Enter"send,"Ctrl+Enter"line feed</source>
            <translation>Enter to send, Ctrl+Enter for a new line</translation>
        </message>
        <message>
            <source> "Ctrl+Enter"send,"Enter"line feed</source>
            <translation>Ctrl+Enter to send, Enter for a new line</translation>
        </message>
        <message>
            <source>The administrator has turned on the Read receipt</source>
            <translation>The administrator has turned on read receipts</translation>
        </message>
        <message>
            <source>Enable Read receipt mode</source>
            <translation>Turn on read receipts</translation>
        </message>
        <message>
            <source>Exit Read receipt mode</source>
            <translation>Turn off read receipts</translation>
        </message>
        <message>
            <source>Enter your message here...</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>screenshot(%1)</source>
            <translation>Screenshot (%1)</translation>
        </message>
        <message>
            <source>Open Images</source>
            <translation>Open pictures</translation>
        </message>
        <message>
            <source>Images (*.bmp *.jpg *.jpeg *.gif *.png *.ico)</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Tip</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Can not send zero size of file</source>
            <translation>An empty file cannot be sent</translation>
        </message>
        <message>
            <source>Server size not have upload limit settings</source>
            <translation>The server has no upload size limit set</translation>
        </message>
        <message>
            <source>File size too large, server limit are %1 MB</source>
            <translation>The file is too large: the server's limit is %1 MB.</translation>
        </message>
        <message>
            <source>Forward one by one</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Combine and forward</source>
            <translation>Merge and forward</translation>
        </message>
        <message>
            <source>Delete</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>You are have a connecting desktop, can not open the other.</source>
            <translation>A remote desktop is already connected; another one cannot be opened.</translation>
        </message>
        <message>
            <source>You have no permission to open remote desktop, Please contact your administrator.</source>
            <translation>You have no permission to open a remote desktop. Please contact your administrator.</translation>
        </message>
        <message>
            <source>Can not get rdp server info</source>
            <translation>The remote desktop server cannot be reached</translation>
        </message>
        <message>
            <source>This remote desktop request is not valid.</source>
            <translation>This remote desktop request is no longer valid.</translation>
        </message>
        <message>
            <source>Remote desktop modules missing</source>
            <translation>The remote desktop module is missing</translation>
        </message>
        <message>
            <source>Click to edit the chat session name</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Dimission</source>
            <translation>Left the company</translation>
        </message>
        <message>
            <source>Not Filled</source>
            <translation>Not filled in</translation>
        </message>
        <message>
            <source>%1 members</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>enterprise | total%1user,include%2RcaUsers</source>
            <translation> enterprises | %1 members, %2 of them from connected enterprises</translation>
        </message>
        <message>
            <source> Messages</source>
            <translation> messages</translation>
        </message>
        <message>
            <source>%1 unread messages</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Unable to locate @Message</source>
            <translation>The message that mentioned you cannot be found</translation>
        </message>
    </context>
    <context>
        <name>CInfoDetailWnd</name>
        <message>
            <source>- Not Filled -</source>
            <translation>- Not filled in -</translation>
        </message>
        <message>
            <source>Chat session</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Send message</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>File transfer</source>
            <translation>File Transfer</translation>
        </message>
        <message>
            <source>Dimission</source>
            <translation>Left the company</translation>
        </message>
        <message>
            <source>Added Common Uses</source>
            <translation>In frequent contacts</translation>
        </message>
        <message>
            <source>Add to Common</source>
            <translation>Add to frequent contacts</translation>
        </message>
        <message>
            <source>Has been set as online reminder</source>
            <translation>Telling you when online</translation>
        </message>
        <message>
            <source>Set as online reminder</source>
            <translation>Tell me when online</translation>
        </message>
        <message>
            <source>Signature:</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Copy</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CInfoWndController</name>
        <message>
            <source>Cel.:</source>
            <translation>Mobile:</translation>
        </message>
        <message>
            <source>ShortCode:</source>
            <translation>Short number:</translation>
        </message>
        <message>
            <source>Email:</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Tel.:</source>
            <translation>Phone:</translation>
        </message>
        <message>
            <source>Dept.:</source>
            <translation>Department:</translation>
        </message>
        <message>
            <source>Title:</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>More</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Copy</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CInputTextEdit</name>
        <message>
            <source>%1 Request remote help </source>
            <translation>%1 requests remote help</translation>
        </message>
        <message>
            <source>"%1" can run programs on this computer. Open it anyway?</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Velmo tip</source>
            <translation>Velmo</translation>
        </message>
        <message>
            <source>Cut</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Copy</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Paste</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Save as</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Velmo</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Saved failed</source>
            <translation>Saving failed</translation>
        </message>
    </context>
    <context>
        <name>CLoadingTip</name>
        <message>
            <source>Unread</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CLocalization</name>
        <message>
            <source>Simplified Chinese</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>English</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Japanese</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Traditional Chinese</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CLoginModel</name>
        <message>
            <source>This ID is already signed in.</source>
            <translation>This account is already signed in.</translation>
        </message>
    </context>
    <context>
        <name>CLoginServerSetting</name>
        <message>
            <source>Cloud</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Private server</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Enterprise number</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>External host</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Add external host</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Internal host</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Port</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>OK</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Close</translation>
        </message>
        <message>
            <source>Remove external host</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CMainSearchWnd</name>
        <message>
            <source>Unread</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Support search</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Contacts</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Group chat session</source>
            <translation>Group chats</translation>
        </message>
        <message>
            <source>Enterprise application</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>No local search results...</source>
            <translation>No results</translation>
        </message>
    </context>
    <context>
        <name>CMainWnd</name>
        <message>
            <source>Online</source>
            <translation>Online</translation>
        </message>
        <message>
            <source>Leave</source>
            <translation>Away</translation>
        </message>
        <message>
            <source>Offline</source>
            <translation>Offline</translation>
        </message>
        <message>
            <source>Velmo</source>
            <translation>%1</translation>
        </message>
        <message>
            <source>Messages</source>
            <translation>Messages</translation>
        </message>
        <message>
            <source>Document</source>
            <translation>Docs</translation>
        </message>
        <message>
            <source>Contacts</source>
            <translation>Contacts</translation>
        </message>
        <message>
            <source>Workbench</source>
            <translation>Workbench</translation>
        </message>
        <message>
            <source>Todo</source>
            <translation>To-dos</translation>
        </message>
        <message>
            <source>Menu</source>
            <translation>Menu</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>Tip</translation>
        </message>
        <message>
            <source>&lt;p&gt;Your enterprise does not have an online document service deployed,&lt;/p&gt;&lt;p&gt;Contact your administrator to deploy the installation.&lt;/p&gt;</source>
            <translation>&lt;p&gt;Your enterprise does not have an online document service deployed,&lt;/p&gt;&lt;p&gt;Contact your administrator to deploy the installation.&lt;/p&gt;</translation>
        </message>
        <message>
            <source>Send message</source>
            <translation>Send message</translation>
        </message>
        <message>
            <source>Add to Common</source>
            <translation>Add to Frequent</translation>
        </message>
        <message>
            <source>Members:</source>
            <translation>Members:</translation>
        </message>
        <message>
            <source>Announcement:</source>
            <translation>Announcement:</translation>
        </message>
        <message>
            <source>Send messages</source>
            <translation>Send messages</translation>
        </message>
        <message>
            <source>Mark as read</source>
            <translation>Mark as read</translation>
        </message>
        <message>
            <source>SMS Records</source>
            <translation>SMS Records</translation>
        </message>
        <message>
            <source>Settings</source>
            <translation>Settings</translation>
        </message>
        <message>
            <source>About Velmo</source>
            <translation>About Velmo</translation>
        </message>
        <message>
            <source>feedback</source>
            <translation>Feedback</translation>
        </message>
        <message>
            <source>No feedback page is set up for this client</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>The feedback page could not be opened: no web browser took it</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Switch Account</source>
            <translation>Switch Account</translation>
        </message>
        <message>
            <source>Sign out</source>
            <translation>Sign out</translation>
        </message>
        <message>
            <source>%1 unread messages</source>
            <translation>%1 unread messages</translation>
        </message>
        <message>
            <source>Added Common Uses</source>
            <translation>In Frequent</translation>
        </message>
        <message>
            <source>Has been set as online reminder</source>
            <translation>Online reminder set</translation>
        </message>
        <message>
            <source>Set as online reminder</source>
            <translation>Set as online reminder</translation>
        </message>
        <message>
            <source>File transfer</source>
            <translation>File Transfer</translation>
        </message>
        <message>
            <source>Signature:</source>
            <translation>Signature:</translation>
        </message>
        <message>
            <source>- Not Filled -</source>
            <translation>- Not filled in -</translation>
        </message>
        <message>
            <source>%1 members</source>
            <translation>%1 members</translation>
        </message>
        <message>
            <source>- %1person -</source>
            <translation>- %1 people -</translation>
        </message>
    </context>
    <context>
        <name>CMainWndController</name>
        <message>
            <source>Tip</source>
            <translation>Tip</translation>
        </message>
        <message>
            <source>Current account has been signed in other device, password might leak if it's not operating by yourself. modify password immediately (error code: %1)</source>
            <translation>Your account has been signed in on another device. If that was not you, your password may have leaked: change it now (error code: %1)</translation>
        </message>
        <message>
            <source>The login password has been changed, please log in again.</source>
            <translation>Your password has been changed, please sign in again.</translation>
        </message>
        <message>
            <source>Kicked out. (error code: %1)</source>
            <translation>You have been signed out. (error code: %1)</translation>
        </message>
        <message>
            <source>You've been kicked off the line.</source>
            <translation>You have been signed out.</translation>
        </message>
        <message>
            <source>Sex:</source>
            <translation>Gender:</translation>
        </message>
        <message>
            <source>No permission to create groups, please contact the administrator.</source>
            <translation>You may not create groups. Please contact the administrator.</translation>
        </message>
        <message>
            <source>advanced search</source>
            <translation>Advanced search</translation>
        </message>
        <message>
            <source>Change password</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Refreshing organizational structure</source>
            <translation>Refreshing organizational structure</translation>
        </message>
        <message>
            <source>Refresh organizational structure</source>
            <translation>Refresh organizational structure</translation>
        </message>
        <message>
            <source>go to modify</source>
            <translation>Change it now</translation>
        </message>
    </context>
    <context>
        <name>CMiniSessWnd</name>
        <message>
            <source>Unread</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Cancel the flashing</source>
            <translation>Stop flashing</translation>
        </message>
        <message>
            <source>New message(%1)</source>
            <translation>New messages (%1)</translation>
        </message>
    </context>
    <context>
        <name>CMsgCenter</name>
        <message>
            <source>Re-edit</source>
            <translation>Edit again</translation>
        </message>
    </context>
    <context>
        <name>CMsgFile</name>
        <message>
            <source>Compressing...</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Preparing...</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CMsgHistoryTip</name>
        <message>
            <source>Above is history messages</source>
            <translation>Earlier messages are above</translation>
        </message>
    </context>
    <context>
        <name>CMsgMedia</name>
        <message>
            <source>Delete selected message</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Resend selected message</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Multi-select</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CMsgMenu</name>
        <message>
            <source>Not sent: %1</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Delete selected message</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Resend selected message</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Multi-select</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Recall</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Reply</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Copy</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Save as</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Forward</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Add-todo</source>
            <translation>Add to-do</translation>
        </message>
        <message>
            <source>Delete</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Save to Velmo drive</source>
            <translation>Save to Velmo Drive</translation>
        </message>
        <message>
            <source>Open</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Open folder</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Display all</source>
            <translation>Show all</translation>
        </message>
        <message>
            <source>Text</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Image</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>File</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Undownloaded files</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Voice</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Chat History</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Video</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Voice/Video Call</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Application links</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Location</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CMsgNetDisk</name>
        <message>
            <source>Network disk</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CMsgOnlineDoc</name>
        <message>
            <source>%1 create</source>
            <translation>Created by %1</translation>
        </message>
    </context>
    <context>
        <name>CMsgOnlineDocNews</name>
        <message>
            <source>view details</source>
            <translation>View details</translation>
        </message>
    </context>
    <context>
        <name>CMsgRdp</name>
        <message>
            <source>You invite %1 for remote help </source>
            <translation>You invited %1 to give remote help</translation>
        </message>
        <message>
            <source>%1 Request remote help</source>
            <translation>%1 requests remote help</translation>
        </message>
        <message>
            <source>This message has invalid</source>
            <translation>This message is no longer valid</translation>
        </message>
        <message>
            <source>Click to open remote Desktop</source>
            <translation>Click to open the remote desktop</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>You can't to connect to yourself desktop</source>
            <translation>You cannot connect to your own desktop</translation>
        </message>
    </context>
    <context>
        <name>CMsgSysItem</name>
        <message>
            <source>Recipient:</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CMsgViewWnd</name>
        <message>
            <source>Recipient:</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Reply</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Broadcast</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>System message</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Copy</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CMsgVote</name>
        <message>
            <source>Poll</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Deadline:</source>
            <translation>Deadline: </translation>
        </message>
    </context>
    <context>
        <name>CNotifyDetialCard</name>
        <message>
            <source>Unread</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>[You're mentioned]</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CNotifyPopupCard</name>
        <message>
            <source>New message</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Show detail</source>
            <translation>Show details</translation>
        </message>
        <message>
            <source>Mark as read</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>broadcast msg</source>
            <translation>Broadcast</translation>
        </message>
        <message>
            <source>system msg</source>
            <translation>System message</translation>
        </message>
        <message>
            <source>unknown msg</source>
            <translation>Unknown message</translation>
        </message>
    </context>
    <context>
        <name>COrgController</name>
        <message>
            <source>Unsorted</source>
            <translation>Unsorted</translation>
        </message>
        <message>
            <source>Start a chat with direct members</source>
            <translation>Start a chat with direct members</translation>
        </message>
        <message>
            <source>Start a chat with all members</source>
            <translation>Start a chat with all members</translation>
        </message>
        <message>
            <source>Send SMS</source>
            <translation>Send SMS</translation>
        </message>
        <message>
            <source>Remove from common department</source>
            <translation>Remove from frequent departments</translation>
        </message>
        <message>
            <source>Add to common department</source>
            <translation>Add to frequent departments</translation>
        </message>
        <message>
            <source>Send messages</source>
            <translation>Send messages</translation>
        </message>
        <message>
            <source>Remove from frequent contacts</source>
            <translation>Remove from frequent contacts</translation>
        </message>
        <message>
            <source>Add to frequent contacts</source>
            <translation>Add to frequent contacts</translation>
        </message>
        <message>
            <source>Remove online reminder</source>
            <translation>Remove online reminder</translation>
        </message>
        <message>
            <source>Set as online reminder</source>
            <translation>Set as online reminder</translation>
        </message>
        <message>
            <source>Remove from Common Group</source>
            <translation>Remove from frequent groups</translation>
        </message>
    </context>
    <context>
        <name>COrgDataMgr</name>
        <message>
            <source>Current org is up to date</source>
            <translation>The organization is up to date</translation>
        </message>
        <message>
            <source>Unknown</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>COrgModel</name>
        <message>
            <source>Group Unspecified</source>
            <translation>Ungrouped</translation>
        </message>
        <message>
            <source>Cel.:</source>
            <translation>Mobile:</translation>
        </message>
        <message>
            <source>Tel.:</source>
            <translation>Phone:</translation>
        </message>
        <message>
            <source>ShortCode:</source>
            <translation>Short number:</translation>
        </message>
        <message>
            <source>Email:</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Name:</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Sex:</source>
            <translation>Gender:</translation>
        </message>
        <message>
            <source>Dept.:</source>
            <translation>Department:</translation>
        </message>
        <message>
            <source>Title:</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>COrgSelectUserController</name>
        <message>
            <source>Unsorted</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Tip</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>The members of this department could not be loaded. Please try again.</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>COrgSelectWnd</name>
        <message>
            <source>Please select a member</source>
            <translation>Select members</translation>
        </message>
        <message>
            <source>Search</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Create new chat session</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Selected members</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>OK</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Contacts</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Interconnected Company</source>
            <translation>Connected enterprises</translation>
        </message>
        <message>
            <source>SMS Contacts</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Chat selected</source>
            <translation>Chats selected</translation>
        </message>
        <message>
            <source>Members Selected</source>
            <translation>Members selected</translation>
        </message>
        <message>
            <source>Forward to</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>COrgService</name>
        <message>
            <source>Dept or user is not upgraded</source>
            <translation>The department or user has not been upgraded</translation>
        </message>
        <message>
            <source>Org does not exist</source>
            <translation>The organization does not exist</translation>
        </message>
    </context>
    <context>
        <name>CQrSideTip</name>
        <message>
            <source>QrTip</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CReceiptDetailWnd</name>
        <message>
            <source>Read receipts info</source>
            <translation>Read receipts</translation>
        </message>
        <message>
            <source>Unread</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Read</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>All members have read</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>No member read</source>
            <translation>No member has read it yet</translation>
        </message>
    </context>
    <context>
        <name>CRecentSessController</name>
        <message>
            <source>Send message</source>
            <translation>Send message</translation>
        </message>
        <message>
            <source>Send SMS</source>
            <translation>Send SMS</translation>
        </message>
        <message>
            <source>Remove from Top</source>
            <translation>Unpin</translation>
        </message>
        <message>
            <source>Sticky on Top</source>
            <translation>Pin to top</translation>
        </message>
        <message>
            <source>Remove from Common Group</source>
            <translation>Remove from frequent groups</translation>
        </message>
        <message>
            <source>Add to Common Group</source>
            <translation>Add to frequent groups</translation>
        </message>
        <message>
            <source>Remove from frequent contacts</source>
            <translation>Remove from frequent contacts</translation>
        </message>
        <message>
            <source>Add to frequent contacts</source>
            <translation>Add to frequent contacts</translation>
        </message>
        <message>
            <source>Cancel &amp;quot;Mute Notificaitons&amp;quot;</source>
            <translation>Cancel "Mute Notifications"</translation>
        </message>
        <message>
            <source>Enable &amp;quot;Mute Notificaitons&amp;quot;</source>
            <translation>Enable "Mute Notifications"</translation>
        </message>
        <message>
            <source>Remove from list</source>
            <translation>Remove from list</translation>
        </message>
    </context>
    <context>
        <name>CRecentSessItemDelegate</name>
        <message>
            <source>[You're mentioned]</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>[Draft]</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Announcement is pending confirmation</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>'Mute Notificaitons' enabled</source>
            <translation>Notifications muted</translation>
        </message>
        <message>
            <source>RCA</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>ALL</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Dept</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CRemindBanner</name>
        <message>
            <source>Form</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Pending confirmation</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CRichEdit</name>
        <message>
            <source>[New emoji not supported, please update the current version]</source>
            <translation>[Emoticon not supported, please update the client]</translation>
        </message>
        <message>
            <source>Group announcements</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CSMSWnd</name>
        <message>
            <source>Recipients:</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Add</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>count 0  words</source>
            <translation>0 characters</translation>
        </message>
        <message>
            <source>Seng SMS</source>
            <translation>Send SMS</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Close</translation>
        </message>
        <message>
            <source>each number is separate  by ';'</source>
            <translation>Separate the numbers with ';'</translation>
        </message>
        <message>
            <source>Please input mobile number or add accounts from organization of company, separate by ';'</source>
            <translation>Enter mobile numbers separated by ';', or add colleagues from the organization</translation>
        </message>
        <message>
            <source>Please input SMS contents</source>
            <translation>Enter the text of the SMS</translation>
        </message>
        <message>
            <source>Send SMS</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Tip</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>You selected %1 phone number is invaild</source>
            <translation>You selected %1 phone number is invalid</translation>
        </message>
        <message>
            <source>count %1 words</source>
            <translation>%1 characters</translation>
        </message>
        <message>
            <source>%1 phone number is invaild</source>
            <translation>%1 phone number is invalid</translation>
        </message>
        <message>
            <source>Please input mobile number</source>
            <translation>Enter a mobile number</translation>
        </message>
        <message>
            <source>send SMS results</source>
            <translation>SMS results</translation>
        </message>
        <message>
            <source>Do you really want to close send SMS windows?</source>
            <translation>Close the SMS window?</translation>
        </message>
    </context>
    <context>
        <name>CSearchController</name>
        <message>
            <source>Display all</source>
            <translation>Show all</translation>
        </message>
        <message>
            <source>Contacts</source>
            <translation>Contacts</translation>
        </message>
        <message>
            <source>Group Chat session</source>
            <translation>Group chats</translation>
        </message>
        <message>
            <source>Enterprise application</source>
            <translation>Enterprise application</translation>
        </message>
    </context>
    <context>
        <name>CSearchModel</name>
        <message>
            <source>Broadcast</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>System message</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CServiceBase</name>
        <message>
            <source>Voice/video chat session already exists</source>
            <translation>A voice or video call is already in progress</translation>
        </message>
        <message>
            <source>Server SMS gateway not start</source>
            <translation>The server's SMS gateway is not running</translation>
        </message>
        <message>
            <source>Network error</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Enterprise application list has not changed</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Key not found</source>
            <translation>The key was not found</translation>
        </message>
    </context>
    <context>
        <name>CSessionDataMgr</name>
        <message>
            <source>failed while GetStickSession from InfoService, key:</source>
            <translation>Failed to load the pinned chat sessions, key:</translation>
        </message>
    </context>
    <context>
        <name>CSessionModel</name>
        <message>
            <source>Failed to create, permission was not obtained</source>
            <translation>Failed to create: permission was not granted</translation>
        </message>
        <message>
            <source>No permission to create groups, please contact the administrator.</source>
            <translation>You may not create groups. Please contact the administrator.</translation>
        </message>
        <message>
            <source>Failed to create, more than %1 of group participants is not supported</source>
            <translation>Failed to create: a group cannot have more than %1 members</translation>
        </message>
        <message>
            <source>Failed to update chat session members. More than %1 of group participants is not supported</source>
            <translation>Failed to update the members: a group cannot have more than %1 members</translation>
        </message>
        <message>
            <source>Failed to create a new chat session</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Failed to create, group participant cannot be empty</source>
            <translation>Failed to create: the group needs members</translation>
        </message>
        <message>
            <source>Failed to initialize chat session, department can not be empty</source>
            <translation>Failed to start the chat session: the department cannot be empty</translation>
        </message>
        <message>
            <source>Undefined</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>No messages in this session</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>System message</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Broadcast</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Failed to leave</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Failed to update member of chat session, errcode: %1</source>
            <translation>Could not update the chat's members (error %1).</translation>
        </message>
        <message>
            <source>Groups</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>'s chats record</source>
            <translation>'s chat history</translation>
        </message>
        <message>
            <source>Failed to get access token!</source>
            <translation>Could not get an access token.</translation>
        </message>
        <message>
            <source>Failed to open chat session</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Failed to modify</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Failed to mark the specified message as &amp;quot;read&amp;quot;</source>
            <translation>Failed to mark the specified message as "read"</translation>
        </message>
        <message>
            <source>Failed to mark as read </source>
            <translation>Failed to mark as read</translation>
        </message>
        <message>
            <source>Failed to delete message</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>SMS message</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Unknown message</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>File transfer</source>
            <translation>File Transfer</translation>
        </message>
        <message>
            <source>Business mailbox</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>%1 Drive</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>OnlineDoc</source>
            <translation>Online document</translation>
        </message>
        <message>
            <source>%1 don't have  phone number, you can't send SMS to he</source>
            <translation>%1 has no phone number, so no SMS can be sent</translation>
        </message>
        <message>
            <source>Failed to recall, message has been sent over %1 hours</source>
            <translation>Cannot recall: the message was sent more than %1 hours ago</translation>
        </message>
        <message>
            <source>Failed to recall, message has been sent over %1 mins</source>
            <translation>Cannot recall: the message was sent more than %1 minutes ago</translation>
        </message>
        <message>
            <source>Vez agent is onilne,can not revoke msg</source>
            <translation>Vez agent is online, can not revoke msg</translation>
        </message>
    </context>
    <context>
        <name>CSessionService</name>
        <message>
            <source>Number of members exceeds limit</source>
            <translation>Too many members</translation>
        </message>
        <message>
            <source>Member is empty</source>
            <translation>No members given</translation>
        </message>
        <message>
            <source>Operator is not a group administrator</source>
            <translation>You are not a group administrator</translation>
        </message>
        <message>
            <source>Can't remove owner</source>
            <translation>The group owner cannot be removed</translation>
        </message>
        <message>
            <source>Intranet error</source>
            <translation>Network error</translation>
        </message>
        <message>
            <source>Chat session does not exist</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Failed to obtain member relationship</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Not friend</source>
            <translation>Not a contact</translation>
        </message>
        <message>
            <source>Chat session already exist</source>
            <translation>The chat session already exists</translation>
        </message>
        <message>
            <source>Failed to obtain basic user information</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Illegal operation</source>
            <translation>This action is not allowed.</translation>
        </message>
    </context>
    <context>
        <name>CSessionSettingWnd</name>
        <message>
            <source>Tip</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Add to frequent contacts</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Chat session settings</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Add to common group</source>
            <translation>Add to frequent groups</translation>
        </message>
        <message>
            <source>Group settings</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Allow members to quit</source>
            <translation>Allow members to leave</translation>
        </message>
        <message>
            <source>Allow members to invite fellows</source>
            <translation>Allow members to invite others</translation>
        </message>
        <message>
            <source>Allow members to modify group name</source>
            <translation>Allow members to rename the group</translation>
        </message>
        <message>
            <source>Dismiss this group</source>
            <translation>Disband this group</translation>
        </message>
        <message>
            <source>Leave this group</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Become the Group Owner</source>
            <translation>Become the group owner</translation>
        </message>
        <message>
            <source>Are you sure to dismiss this group?</source>
            <translation>Are you sure you want to dismiss this group?</translation>
        </message>
        <message>
            <source>Please transfer your ownership before quiting the group.</source>
            <translation>Please transfer your ownership before quitting the group.</translation>
        </message>
        <message>
            <source>Are you sure to leave this group?</source>
            <translation>Are you sure you want to leave this group?</translation>
        </message>
    </context>
    <context>
        <name>CSettingAvatarLabel</name>
        <message>
            <source>Change</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CSettingController</name>
        <message>
            <source>No permission to modify password, please contact your administrator.</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Show/Hide Velmo</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Screenshot</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Tip</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Failed to set %1 shortcut key, please reset!</source>
            <translation>The %1 shortcut could not be set, please choose another one!</translation>
        </message>
        <message>
            <source>The language setting will take effect at the next startup. Restart now?</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CSettingModel</name>
        <message>
            <source>The user does not exist or has been deleted</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Password Error</source>
            <translation>Wrong password</translation>
        </message>
        <message>
            <source>Can't be modified</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Failed to change password</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Failed to modify personal information</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CSettingWnd</name>
        <message>
            <source>Personal Info</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>General</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Password</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Hotkey</source>
            <translation>Shortcuts</translation>
        </message>
        <message>
            <source>Server</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Name:</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Gender:</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Male</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Female</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Account:</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Title:</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Sign In:</source>
            <translation>Sign-in:</translation>
        </message>
        <message>
            <source>File Storage:</source>
            <translation>File storage:</translation>
        </message>
        <message>
            <source>Default file save path: </source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Change</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Restore default settings</source>
            <translation>Restore defaults</translation>
        </message>
        <message>
            <source>Download if less than</source>
            <translation>Download files smaller than</translation>
        </message>
        <message>
            <source>MB (0-1024)</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>General:</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>No operation for</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>minutes, switch my status to "Away".</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>To the new message automatically pop up the chat window</source>
            <translation>Open the chat window when a new message arrives</translation>
        </message>
        <message>
            <source>Play the tone of the message</source>
            <translation>Play a sound for new messages</translation>
        </message>
        <message>
            <source>Popup prompt in the lower right corner of the new message</source>
            <translation>Show new messages in the lower right corner</translation>
        </message>
        <message>
            <source>Chat Session:</source>
            <translation>Chats:</translation>
        </message>
        <message>
            <source>Allow receiving poke messages</source>
            <translation>Allow pokes</translation>
        </message>
        <message>
            <source>Doc SendType:</source>
            <translation>Send documents as:</translation>
        </message>
        <message>
            <source>Local Doc</source>
            <translation>Local document</translation>
        </message>
        <message>
            <source>OnlineDoc</source>
            <translation>Online document</translation>
        </message>
        <message>
            <source>Language:</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Automatically translate chat conversations</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>All messages will be translated automatically.</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Target language</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Translation display</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Show original and translated text</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Show translated text only</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Font:</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Use FreeType (high-quality font rendering)</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Send message</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Show/Hide Velmo</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Screenshot</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Server Type:</source>
            <translation>Server type:</translation>
        </message>
        <message>
            <source>Log in with the server address</source>
            <translation>Sign in with the server address</translation>
        </message>
        <message>
            <source>Log in with the Corp ID</source>
            <translation>Sign in with the CorpID</translation>
        </message>
        <message>
            <source>Inner host:</source>
            <translation>Internal host:</translation>
        </message>
        <message>
            <source>External network server Address:</source>
            <translation>External host:</translation>
        </message>
        <message>
            <source>Port:</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CStateModel</name>
        <message>
            <source>on the line</source>
            <translation>Online</translation>
        </message>
    </context>
    <context>
        <name>CTipWnd</name>
        <message>
            <source>Unread</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CTrayController</name>
        <message>
            <source>Velmo: %1</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>&amp;Open</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>&amp;Unread messages</source>
            <translation>&amp;Unread messages</translation>
        </message>
        <message>
            <source>&amp;Exit</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CWebLoginController</name>
        <message>
            <source>No server is set yet. Please set the server address first.</source>
            <translation>No server is set yet. Please set the server address first.</translation>
        </message>
        <message>
            <source>Sign in on the server %1 (port %2, enterprise %3)?</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>This ID is already signed in.</source>
            <translation>This account is already signed in.</translation>
        </message>
        <message>
            <source>The system keyring cannot be reached: your password is not remembered and automatic sign-in is off.</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Failed to get verification code, please fill in the server address first.</source>
            <translation>Could not get a verification code: enter the server address first.</translation>
        </message>
        <message>
            <source>Failed to get verification code!</source>
            <translation>Could not get a verification code.</translation>
        </message>
        <message>
            <source>Are you sure to delete this account from the list?</source>
            <translation>Are you sure you want to delete this account from the list?</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>The server version is too low and the forgot password function cannot be used, please contact the administrator</source>
            <translation>The server is too old to reset passwords. Please contact your administrator.</translation>
        </message>
        <message>
            <source>If the forgotten password feature is not enabled, please contact the administrator</source>
            <translation>Password reset is not turned on. Please contact your administrator.</translation>
        </message>
        <message>
            <source>Network error!</source>
            <translation>Network error.</translation>
        </message>
        <message>
            <source>Automatic sign-in failed, please sign in again.</source>
            <translation>Automatic sign-in failed. Please sign in again.</translation>
        </message>
    </context>
    <context>
        <name>CWebView</name>
        <message>
            <source>message record</source>
            <translation>Chat history</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>"%1" is a program or script. Open it anyway?</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Copy</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Save as</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Save to Velmo drive</source>
            <translation>Save to Velmo Drive</translation>
        </message>
        <message>
            <source>Open</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Open folder</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CWholeTextWnd</name>
        <message>
            <source>Whole message</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Copy</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Show the whole message</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>CWorkspaceController</name>
        <message>
            <source>Common Group</source>
            <translation>Frequent Groups</translation>
        </message>
        <message>
            <source>Common Dept</source>
            <translation>Frequent Departments</translation>
        </message>
        <message>
            <source>Frequent Contacts</source>
            <translation>Frequent Contacts</translation>
        </message>
        <message>
            <source>Remind contacts when online</source>
            <translation>Remind contacts when online</translation>
        </message>
    </context>
    <context>
        <name>CWorkspaceModel</name>
        <message>
            <source>Failed to add common dept</source>
            <translation>Could not add the department to your frequent list.</translation>
        </message>
        <message>
            <source>Failed to remove common dept</source>
            <translation>Could not remove the department from your frequent list.</translation>
        </message>
    </context>
    <context>
        <name>GroupSettingWnd</name>
        <message>
            <source>Group settings</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Avatar setting:</source>
            <translation>Group picture:</translation>
        </message>
        <message>
            <source>TextLabel</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Chat session:</source>
            <translation>Chat:</translation>
        </message>
        <message>
            <source>Enable "Mute notifications"</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Add to common groups</source>
            <translation>Add to frequent groups</translation>
        </message>
        <message>
            <source>Automatic translation</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Group owner:</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Permission:</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Allow "Invite fellows"</source>
            <translation>Allow "Invite others"</translation>
        </message>
        <message>
            <source>Allow "Quit Group"</source>
            <translation>Allow "Leave group"</translation>
        </message>
        <message>
            <source>Allow "Modify Group Name"</source>
            <translation>Allow members to rename the group</translation>
        </message>
        <message>
            <source>Mute Settings:</source>
            <translation>Mute:</translation>
        </message>
        <message>
            <source>Ban All</source>
            <translation>Mute all members</translation>
        </message>
        <message>
            <source>Add a whitelist</source>
            <translation>Edit whitelist</translation>
        </message>
        <message>
            <source>Members of the whitelist may make statements</source>
            <translation>Members on the whitelist may still post</translation>
        </message>
        <message>
            <source>App Permission:</source>
            <translation>Group tools:</translation>
        </message>
        <message>
            <source>Group space upload permissions</source>
            <translation>Who may upload files</translation>
        </message>
        <message>
            <source>Allow everyone</source>
            <translation>Everyone</translation>
        </message>
        <message>
            <source>Only administrators are allowed</source>
            <translation>Administrators only</translation>
        </message>
        <message>
            <source>Announcement</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Only administrator can edit</source>
            <translation>Only administrators can edit</translation>
        </message>
        <message>
            <source>Allow selected member to edit</source>
            <translation>Allow selected members to edit</translation>
        </message>
        <message>
            <source>Select</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Other:</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Dismiss this group</source>
            <translation>Disband this group</translation>
        </message>
        <message>
            <source>Leave this group</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>OK</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>IMsgBaseItem</name>
        <message>
            <source>&lt;font color = #7F7F7F &gt;%1&lt;/font&gt;</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>&lt;font color = #7F7F7F&gt;%1&lt;/font&gt;</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>MiniSessListDelegate</name>
        <message>
            <source>[You're mentioned]</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Announcement is pending confirmation</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>MsgListDelegate</name>
        <message>
            <source>'s chats record</source>
            <translation>'s chat history</translation>
        </message>
    </context>
    <context>
        <name>NotifyWebPage</name>
        <message>
            <source>Allow %1 to share your screen?</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Allow %1 to use your camera and microphone?</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Permission Request</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Allow %1 to open all %2 links?</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>Picvue</name>
        <message>
            <source>Picture</source>
            <translation>Picture</translation>
        </message>
        <message>
            <source>Previous</source>
            <translation>Previous</translation>
        </message>
        <message>
            <source>Next</source>
            <translation>Next</translation>
        </message>
        <message>
            <source>The picture cannot be shown</source>
            <translation>The picture cannot be shown</translation>
        </message>
        <message>
            <source>The picture is too large to show (%1 x %2)</source>
            <translation>The picture is too large to show (%1 x %2)</translation>
        </message>
        <message>
            <source>Loading...</source>
            <translation>Loading...</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Close</translation>
        </message>
    </context>
    <context>
        <name>QCoreApplication</name>
        <message>
            <source>[Online Doc]</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Are you sure to delete the selected message history?</source>
            <translation>Are you sure you want to delete the selected message history?</translation>
        </message>
        <message>
            <source>All (*)</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>QObject</name>
        <message>
            <source>There is no address to open.</source>
            <translation>There is no address to open.</translation>
        </message>
        <message>
            <source>This link was not opened: only web addresses open outside the client.</source>
            <translation>This link was not opened: only web addresses open outside the client.</translation>
        </message>
        <message>
            <source>This link was not opened: it would carry your sign-in token to another site.</source>
            <translation>This link was not opened: it would carry your sign-in token to another site.</translation>
        </message>
        <message>
            <source>This link was not opened: its address hides where it leads.</source>
            <translation>This link was not opened: its address hides where it leads.</translation>
        </message>
        <message>
            <source>This link was not opened: its address is too long to hand to a web browser.</source>
            <translation>This link was not opened: its address is too long to hand to a web browser.</translation>
        </message>
        <message>
            <source>This address was not opened: only web pages open in the client.</source>
            <translation>This address was not opened: only web pages open in the client.</translation>
        </message>
        <message>
            <source>The link could not be opened: no web browser is set up on this computer.</source>
            <translation>The link could not be opened: no web browser is set up on this computer.</translation>
        </message>
        <message>
            <source>Picture too large to preview
%1 x %2</source>
            <translation>Picture too large to preview
%1 x %2</translation>
        </message>
        <message>
            <source>[This message is too large to show]</source>
            <translation>[This message is too large to show]</translation>
        </message>
        <message>
            <source>[Unknown Message! Please update client to view]</source>
            <translation>[Unknown message: update the client to view it]</translation>
        </message>
        <message>
            <source>[Voice]</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>[Video]</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>[Voice/video call]</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>[Image]</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>[File]</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Report Reminder</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>You recalled a message</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source> Recalled a message</source>
            <translation> recalled a message</translation>
        </message>
        <message>
            <source>[Poll]</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>[Location message]</source>
            <translation>[Location]</translation>
        </message>
        <message>
            <source>[Remote Desktop]</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>[Network disk] %1</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>[Online Doc] %1</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>[Folder] %1</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>[Chat history]</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>[image]</source>
            <translation>[Image]</translation>
        </message>
        <message>
            <source>[link]</source>
            <translation>[Link]</translation>
        </message>
        <message>
            <source>cancel</source>
            <translation>Cancel</translation>
        </message>
        <message>
            <source>save</source>
            <translation>Save</translation>
        </message>
        <message>
            <source>send</source>
            <translation>Send</translation>
        </message>
        <message>
            <source>open</source>
            <translation>Open</translation>
        </message>
        <message>
            <source>[Retmote Desktop]</source>
            <translation>[Remote Desktop]</translation>
        </message>
        <message>
            <source>Network disk</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>[Online doc]</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>[Sticker]</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>[New system sticker not supported, please update the current version]</source>
            <translation>[Sticker not supported, please update the client]</translation>
        </message>
        <message>
            <source>[Voice messages, please use the mobile client to view]</source>
            <translation>[Voice message: open it on your phone]</translation>
        </message>
        <message>
            <source>[Video messages, please use the mobile client to view]</source>
            <translation>[Video message: open it on your phone]</translation>
        </message>
        <message>
            <source>[Location messages, please use the mobile client to view]</source>
            <translation>[Location: open it on your phone]</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Remote Assistance needs administrator privileges, which cannot be obtained on this computer.</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>To use Remote Assistance, you need to obtain some administrator privileges. Do you want to perform UAC authorization?</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Reply</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Administrator recalled %1's message</source>
            <translation>An administrator recalled %1's message</translation>
        </message>
        <message>
            <source>Group owner recalled %1's message</source>
            <translation>The group owner recalled %1's message</translation>
        </message>
        <message>
            <source>Group owner recalled your message</source>
            <translation>The group owner recalled your message</translation>
        </message>
        <message>
            <source>Offline</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Online</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Web Online</source>
            <translation>Online on the web</translation>
        </message>
        <message>
            <source>VEZ Online</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Mobile Online</source>
            <translation>Online on mobile</translation>
        </message>
        <message>
            <source>Leave</source>
            <translation>Away</translation>
        </message>
        <message>
            <source>Mac Online</source>
            <translation>Online on a Mac</translation>
        </message>
        <message>
            <source>All members have read</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Read</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>%1 unread</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Unread</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Save as</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Select folder</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Network disk upload</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Network disk download</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>send file</source>
            <translation>Send file</translation>
        </message>
        <message>
            <source>Yesterday</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Unkown</source>
            <translation>Unknown</translation>
        </message>
        <message>
            <source>Facepalm</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>LoL</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Happy</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Awesome</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Yeah!</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Congratulations</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Cheers</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>PushGlasses</source>
            <translation>Push glasses</translation>
        </message>
        <message>
            <source>Puzzling</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Roger</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Salute2</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Drink Cola</source>
            <translation>Drink cola</translation>
        </message>
        <message>
            <source>Shoot</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Doge</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Smile</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Grimace</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Drool</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Scowl</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>CoolGuy</source>
            <translation>Cool guy</translation>
        </message>
        <message>
            <source>Sob</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Shy</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Silent</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Sleep</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Cry</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Awkward</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Angry</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Tongue</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Grin</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Astonish</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Frown</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Cool</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Shame</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Scream</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Puke</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Chuckle</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Joyful</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Slight</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Smug</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Hunger</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Drowsy</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Panic</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Sweat</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Laugh</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Commando</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Strive</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Scold</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Shocked</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Hiss</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Dizzy</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Crazy</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Toasted</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Skull</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Hammer</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Bye</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Speechless</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>NosePick</source>
            <translation>Nose pick</translation>
        </message>
        <message>
            <source>Clap</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Embarrass</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Trick</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Bah!L</source>
            <translation>Bah! (left)</translation>
        </message>
        <message>
            <source>Bah!R</source>
            <translation>Bah! (right)</translation>
        </message>
        <message>
            <source>Yawn</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Pooh-pooh</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Shrunken</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>TearingUp</source>
            <translation>Tearing up</translation>
        </message>
        <message>
            <source>Sly</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Kiss</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Scare</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Whimper</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Oh</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Peep</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Onlooker</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Puzzled</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Smugshrug</source>
            <translation>Smug shrug</translation>
        </message>
        <message>
            <source>Jealous</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Snort</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>WeWillSee</source>
            <translation>We'll see</translation>
        </message>
        <message>
            <source>CrazyBusy</source>
            <translation>Crazy busy</translation>
        </message>
        <message>
            <source>Dark Circles</source>
            <translation>Dark circles</translation>
        </message>
        <message>
            <source>Baldness</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Please</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Respect</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Hug</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>RaiseHands</source>
            <translation>Raise hands</translation>
        </message>
        <message>
            <source>ThumbsUp</source>
            <translation>Thumbs up</translation>
        </message>
        <message>
            <source>ThumbsDown</source>
            <translation>Thumbs down</translation>
        </message>
        <message>
            <source>Shake</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Peace</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Salute</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Beckon</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Fist</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Poor</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>LoveYou</source>
            <translation>Love you</translation>
        </message>
        <message>
            <source>NO</source>
            <translation>No</translation>
        </message>
        <message>
            <source>OK</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>FingerHeart</source>
            <translation>Finger heart</translation>
        </message>
        <message>
            <source>Flower</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Rose</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Wilt</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Lips</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Heart</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>BrokenHeart</source>
            <translation>Broken heart</translation>
        </message>
        <message>
            <source>Coffee</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>MilkTea</source>
            <translation>Milk tea</translation>
        </message>
        <message>
            <source>Coke</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Beer</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Watermelon</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Cake</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>PinkCake</source>
            <translation>Pink cake</translation>
        </message>
        <message>
            <source>Celebrating</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Gift</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Firecracker</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>RedPacket</source>
            <translation>Red packet</translation>
        </message>
        <message>
            <source>Broadcast</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Lightning</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Bomb</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Football</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Basketball</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Pingpong</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Pig</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Ladybug</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Moon</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Sun</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Poop</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Knife</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Rice</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Love</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Kissing</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Waddle</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Tremble</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Aaagh!</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Twirl</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Kowtow</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Back</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>RopeSkipping</source>
            <translation>Skipping rope</translation>
        </message>
        <message>
            <source>Surrender</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Excitement</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Flurry</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Taiji-L</source>
            <translation>Taiji (left)</translation>
        </message>
        <message>
            <source>Taiji-R</source>
            <translation>Taiji (right)</translation>
        </message>
        <message>
            <source>Cleaver</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>FaceSlap</source>
            <translation>Face slap</translation>
        </message>
        <message>
            <source>ActingCute</source>
            <translation>Acting cute</translation>
        </message>
        <message>
            <source>Spurting</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Surprise</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Afflatus</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Thanks</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Helpless</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>[Emoticons that are not supported, please update the current version]</source>
            <translation>[Emoticon not supported, please update the client]</translation>
        </message>
        <message>
            <source>[Picture]</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>[Audio]</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>[video]</source>
            <translation>[Video]</translation>
        </message>
        <message>
            <source>[Link]</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>[Recall the message]</source>
            <translation>[Message recalled]</translation>
        </message>
        <message>
            <source>[Vote]</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>[Mailbox]</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>[Remote assistance]</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>[Network disk]</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Announcement</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>[You're mentioned]</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>[emoji]</source>
            <translation>[Emoji]</translation>
        </message>
        <message>
            <source>Velmo Tip</source>
            <translation>Velmo</translation>
        </message>
        <message>
            <source>The password has expired, please change the password again</source>
            <translation>Your password has expired, please change it</translation>
        </message>
        <message>
            <source>The password will expire after %1 days, please change the password again</source>
            <translation>Your password expires in %1 days, please change it</translation>
        </message>
        <message>
            <source>Display all</source>
            <translation>Show all</translation>
        </message>
        <message>
            <source>Velmo: %1</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>QScrollArea</name>
        <message>
            <source>- Not Filled -</source>
            <translation>- Not filled in -</translation>
        </message>
    </context>
    <context>
        <name>ReceiptMemberTabs</name>
        <message>
            <source>Start a group chat</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>SearchListItemDelegate</name>
        <message>
            <source>Dimission</source>
            <translation>Left the company</translation>
        </message>
        <message>
            <source>Total</source>
            <translation>Total: </translation>
        </message>
        <message>
            <source>members</source>
            <translation> members </translation>
        </message>
        <message>
            <source>contain:</source>
            <translation>including </translation>
        </message>
        <message>
            <source>Go to Advanced Search</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Find the chat log,file</source>
            <translation>Find chat history and files</translation>
        </message>
    </context>
    <context>
        <name>SearchListModel</name>
        <message>
            <source>Display all</source>
            <translation>Show all</translation>
        </message>
        <message>
            <source>Hide</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>WebLoginWnd</name>
        <message>
            <source>Setting</source>
            <translation>Settings</translation>
        </message>
        <message>
            <source>Change password</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Velmo</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Domain or IP address</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
    <context>
        <name>WebWndController</name>
        <message>
            <source>Group files</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Tip</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Closing the window will terminate the file transmission,proceed?</source>
            <translation>Closing the window stops the file transfer. Continue?</translation>
        </message>
        <message>
            <source>Save to Velmo drive</source>
            <translation>Save to Velmo Drive</translation>
        </message>
    </context>
    <context>
        <name>global_search_enter</name>
        <message>
            <source>Form</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Go to Advanced Search</source>
            <translation type="unfinished"></translation>
        </message>
        <message>
            <source>Find the chat log,file</source>
            <translation>Find chat history and files</translation>
        </message>
    </context>
    <context>
        <name>main</name>
        <message>
            <source>Velmo</source>
            <translation type="unfinished"></translation>
        </message>
    </context>
</TS>
