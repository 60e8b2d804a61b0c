<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ko">
<context>
    <name>kovany</name>
    <message>
        <source> 대기중...</source>
        <translation> Waiting...</translation>
    </message>
    <message>
        <source>%s님으로부터 통화 요청이 왔습니다. 
허락하시겠습니까?</source>
        <translation>%s is calling you. 
Do you accept?</translation>
    </message>
    <message>
        <source>512 KBps 이상</source>
        <translation>512 KBps or more</translation>
    </message>
    <message>
        <source>Audio Device를 열수 없읍니다.</source>
        <translation>Cannot open the audio device.</translation>
    </message>
    <message>
        <source>경로</source>
        <translation>Path</translation>
    </message>
    <message>
        <source>내 비디오</source>
        <translation>My Video</translation>
    </message>
    <message>
        <source>내 비디오 창을 켜거나 끕니다</source>
        <translation>Shows or hides my video window</translation>
    </message>
    <message>
        <source>내 비디오창을 고정시킵니다</source>
        <translation>Pins my video window</translation>
    </message>
    <message>
        <source>내 비디오창을 닫습니다</source>
        <translation>Closes my video window</translation>
    </message>
    <message>
        <source>내 화면 보기(&amp;M)</source>
        <translation>Show &amp;My Video</translation>
    </message>
    <message>
        <source>대기중...</source>
        <translation>Waiting...</translation>
    </message>
    <message>
        <source>드라이버</source>
        <translation>Driver</translation>
    </message>
    <message>
        <source>드라이버 선택:</source>
        <translation>Driver:</translation>
    </message>
    <message>
        <source>버스</source>
        <translation>Bus</translation>
    </message>
    <message>
        <source>보통 크기</source>
        <translation>Normal size</translation>
    </message>
    <message>
        <source>비디오 보내기(&amp;V)</source>
        <translation>Send &amp;Video</translation>
    </message>
    <message>
        <source>비디오 소스</source>
        <translation>Video Source</translation>
    </message>
    <message>
        <source>비디오 형식</source>
        <translation>Video Format</translation>
    </message>
    <message>
        <source>비디오 화면</source>
        <translation>Video Display</translation>
    </message>
    <message>
        <source>빠르게 보내기</source>
        <translation>Faster</translation>
    </message>
    <message>
        <source>사용자 환경을 설정합니다.</source>
        <translation>Opens the settings.</translation>
    </message>
    <message>
        <source>사용자의 인터넷환경에 알맞는 속도를 선택하셔야 원활한 통신이 가능합니다.</source>
        <translation>Choose the speed of your internet connection for a smooth call.</translation>
    </message>
    <message>
        <source>상대방 보기(&amp;P)</source>
        <translation>Show the &amp;Peer</translation>
    </message>
    <message>
        <source>상대방 화면 저장(&amp;C)</source>
        <translation>&amp;Capture the Peer&apos;s Picture</translation>
    </message>
    <message>
        <source>상대방이 연결을 끊었읍니다.</source>
        <translation>The peer hung up.</translation>
    </message>
    <message>
        <source>상대방이 통화를 거부했습니다.</source>
        <translation>The peer refused the call.</translation>
    </message>
    <message>
        <source>선명하게 보내기</source>
        <translation>Sharper</translation>
    </message>
    <message>
        <source>설정(&amp;S)</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>소리크기를 조절합니다.</source>
        <translation>Sets the volume.</translation>
    </message>
    <message>
        <source>알림</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>에러</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>에러!</source>
        <translation>Error!</translation>
    </message>
    <message>
        <source>에러.</source>
        <translation>Error.</translation>
    </message>
    <message>
        <source>연결 끊기(&amp;D)</source>
        <translation>&amp;Disconnect</translation>
    </message>
    <message>
        <source>연결 번호 :</source>
        <translation>Address :</translation>
    </message>
    <message>
        <source>연결(&amp;C)</source>
        <translation>&amp;Connect</translation>
    </message>
    <message>
        <source>연결됨...</source>
        <translation>Connected...</translation>
    </message>
    <message>
        <source>연결시도중...</source>
        <translation>Connecting...</translation>
    </message>
    <message>
        <source>연결에 실패했습니다.</source>
        <translation>The connection failed.</translation>
    </message>
    <message>
        <source>연결을 끊습니다.</source>
        <translation>Hangs up.</translation>
    </message>
    <message>
        <source>연결확인중...</source>
        <translation>Confirming...</translation>
    </message>
    <message>
        <source>영상 보내기</source>
        <translation>Send video</translation>
    </message>
    <message>
        <source>음성 보내기</source>
        <translation>Send voice</translation>
    </message>
    <message>
        <source>음성을 켜거나 끕니다</source>
        <translation>Turns the sound on or off</translation>
    </message>
    <message>
        <source>인터넷 환경 설정</source>
        <translation>Internet connection</translation>
    </message>
    <message>
        <source>장치</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>장치 초기화중..</source>
        <translation>Starting the devices..</translation>
    </message>
    <message>
        <source>전송속도:</source>
        <translation>Speed:</translation>
    </message>
    <message>
        <source>접속</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>종료(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>주소가 비어있습니다.</source>
        <translation>The address is empty.</translation>
    </message>
    <message>
        <source>처음 실행 하시기전에 환경설정을 먼저 해주세요.</source>
        <translation>Please make the settings before the program&apos;s first run.</translation>
    </message>
    <message>
        <source>취소</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>캡처 장치를 찾을 수 없습니다.</source>
        <translation>No capture device was found.</translation>
    </message>
    <message>
        <source>캡쳐 장치를 사용할 수 없읍니다..</source>
        <translation>The capture device cannot be used..</translation>
    </message>
    <message>
        <source>크기 선택:</source>
        <translation>Size:</translation>
    </message>
    <message>
        <source>큰 크기</source>
        <translation>Large size</translation>
    </message>
    <message>
        <source>통신접속</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>통화 요청</source>
        <translation>Call request</translation>
    </message>
    <message>
        <source>프로그램을 종료합니다</source>
        <translation>Quits the program</translation>
    </message>
    <message>
        <source>현재 연결 시도중입니다.</source>
        <translation>A connection is being tried now.</translation>
    </message>
    <message>
        <source>현재 연결 중입니다.</source>
        <translation>A call is connected now.</translation>
    </message>
    <message>
        <source>형식</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>화상 크기</source>
        <translation>Picture size</translation>
    </message>
    <message>
        <source>화상 크기를 조정해 주십시요. 조정하시겠읍니까?</source>
        <translation>Please adjust the picture size. Adjust it?</translation>
    </message>
    <message>
        <source>화상의 크기가 너무 큽니다. 조정하시겠습니까?</source>
        <translation>The picture is too large. Adjust it?</translation>
    </message>
    <message>
        <source>화질 선택:</source>
        <translation>Quality:</translation>
    </message>
    <message>
        <source>확인</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>환경설정 - 화상통신</source>
        <translation>Settings - Video Phone</translation>
    </message>
    <message>
        <source>상대방과의 연결이 끊어졌습니다.</source>
        <translation>The connection to the peer was lost.</translation>
    </message>
    <message>
        <source>통화 중에는 연결할 수 없습니다.</source>
        <translation>You cannot connect during a call.</translation>
    </message>
    <message>
        <source>%1 (사운드 서버)</source>
        <translation>%1 (sound server)</translation>
    </message>
    <message>
        <source>기본 장치</source>
        <translation>Default device</translation>
    </message>
    <message>
        <source>입력 장치:</source>
        <translation>Input:</translation>
    </message>
    <message>
        <source>출력 장치:</source>
        <translation>Output:</translation>
    </message>
    <message>
        <source>에코 제거</source>
        <translation>Cut echo</translation>
    </message>
    <message>
        <source>잡음 제거</source>
        <translation>Cut noise</translation>
    </message>
    <message>
        <source>모든 주소</source>
        <translation>every address</translation>
    </message>
    <message>
        <source>연결에 실패했습니다.
%1에서 소켓을 만들 수 없습니다. (%2)</source>
        <translation>The connection failed.
No socket can be made on %1. (%2)</translation>
    </message>
    <message>
        <source>통화를 기다릴 수 없습니다.
%1의 %2 포트를 열 수 없습니다. (%3)</source>
        <translation>Calls cannot be awaited.
Port %2 of %1 cannot be opened. (%3)</translation>
    </message>
    <message>
        <source>다른 프로그램이 쓰고 있습니다</source>
        <translation>another program uses it</translation>
    </message>
    <message>
        <source>이 컴퓨터에 없는 주소입니다</source>
        <translation>this computer has no such address</translation>
    </message>
    <message>
        <source>권한이 없습니다</source>
        <translation>not permitted</translation>
    </message>
    <message>
        <source>소켓을 더 만들 수 없습니다</source>
        <translation>no more sockets can be made</translation>
    </message>
    <message>
        <source>대기 불가...</source>
        <translation>Cannot wait...</translation>
    </message>
</context>
</TS>
