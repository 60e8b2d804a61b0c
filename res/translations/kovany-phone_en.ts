<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ko">
<context>
    <name>StartUp</name>
    <message>
        <source>처음 실행 하시기전에 환경설정을 먼저 해주세요.</source>
        <translation>Please set up the program before its first run.</translation>
    </message>
    <message>
        <source>알림</source>
        <translation>Notice</translation>
    </message>
</context>
</TS>
